#pragma once

#include "news/UHttp.h"
#include "news/UUpdateCheck.h"
#include "news/UUpdateSigning.h"
#include "updater/UInstallJournal.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLockFile;
class QTimer;
class TSafeSave;

// Quillon holds this lock in its folder while it runs; the updater waits until it can take it.
inline constexpr auto InstanceLockFileName = "Quillon.lock";
inline constexpr auto ProgramFileName = "Quillon";

struct TUpdaterOptions
{
    QString ProgramDir; // with a trailing "/"
    QString BaseUrl;
    QString OldVersion;
    QByteArray PublicKey;
    int WaitForExitMs = 120000;
    // Each request ends when connecting takes this long, or when the server then sends nothing for as long.
    int RequestTimeoutMs = DefaultIdleTimeoutMs;
    // Each request also ends at its deadline: this for the update information, and for each file as long
    // again as its signed size takes at the slow rate.
    int DeadlineMs = DefaultDeadlineMs;
    qint64 SlowBytesPerSecond = DefaultSlowBytesPerSecond;
};

struct TUpdateResult
{
    bool Installed = false;
    bool Cancelled = false; // by the user, who needs no message about it
    QString Message;
    // False when Quillon may still be running: then it must not be started a second time.
    bool MayStartProgram = true;
    // What was done first about an install that an earlier run left unfinished; empty when there was none.
    QString Recovered;
};

// Installs a signed update: waits for Quillon to exit, downloads the listed files beside the program,
// checks each against its digest and size, then moves them into place under a journal (TInstallation),
// putting the old files back if any step fails. An install an earlier run left unfinished is finished or
// undone before anything else. Until the files are moved into place, Cancel (or a time-out) ends the run with
// nothing changed. Start() returns at once: the waiting and the downloads go on from the event loop (a timer
// looks for the lock, each request's reply starts the next step), so the window stays responsive, and
// Finished tells the result once.
class TUpdater : public QObject
{
    Q_OBJECT

public:
    explicit TUpdater(TUpdaterOptions options, QObject* parent = nullptr);
    ~TUpdater() override;

    void Start();
    bool IsRunning() const { return FRunning; }
    // Ends the run at the next chance before the install: the request under way ends at once.
    void Cancel();
    // Starts Quillon (new or old) from the program folder.
    bool StartProgram();

    TProgramLauncher Launcher = &StartDetachedProgram;

signals:
    void Progress(const QString& step, int percent);
    void Finished(const TUpdateResult& result);

private:
    void CheckCancelled() const;
    // Each step runs through Step: what it throws ends the run as a failure.
    template <typename TStep> void Step(TStep step);
    void LookForProgramExit();
    void Prepare();
    void FetchManifest();
    void ManifestArrived(const THttpReply& reply);
    void DownloadNext();
    void FileArrived(const THttpReply& reply);
    void Install();
    void Fail(const QString& message);
    void End(TUpdateResult result);

    TUpdaterOptions FOptions;
    TInstallation FInstallation;
    THttpClient* FHttp = nullptr;
    std::unique_ptr<QLockFile> FLock;
    QTimer* FLockTimer = nullptr;
    QDeadlineTimer FExitDeadline;
    bool FProgramExited = false;
    TUpdateResult FResult;
    TUpdateManifest FManifest;
    qsizetype FNextFile = 0;
    std::unique_ptr<TSafeSave> FTarget;
    QPointer<THttpReply> FReply;
    bool FRunning = false;
    bool FCancelled = false;
};
