#include "updater/UUpdater.h"

#include "brand/UBrandSettings.h"

#include "base/USafeSave.h"
#include "news/UHttp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTimer>
#include <QUrl>

namespace {

QString FileUrl(const QString& baseUrl, const QString& path)
{
    // Each part is encoded on its own so that the slashes stay separators: "a b/c#1" becomes
    // "a%20b/c%231". Unencoded, the "#" would cut the path off as a fragment.
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/')))
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(part)));
    return baseUrl + parts.join(QLatin1Char('/'));
}

bool MakeParentFolder(const QString& filePath)
{
    // mkpath creates every missing level and also succeeds when the folder already exists, so
    // files sharing a folder need no special case.
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

} // namespace

TUpdater::TUpdater(TUpdaterOptions options, QObject* parent)
    : QObject(parent), FOptions(std::move(options)), FInstallation(FOptions.ProgramDir),
      FHttp(new THttpClient(this))
{
    if (!FOptions.ProgramDir.endsWith(QLatin1Char('/')))
        FOptions.ProgramDir += QLatin1Char('/');
    if (!FOptions.BaseUrl.endsWith(QLatin1Char('/')))
        FOptions.BaseUrl += QLatin1Char('/');
    FHttp->SetConnectTimeoutMs(FOptions.RequestTimeoutMs);
    FHttp->SetIdleTimeoutMs(FOptions.RequestTimeoutMs);
    FHttp->SetDeadlineMs(FOptions.DeadlineMs);
    FHttp->SetSlowBytesPerSecond(FOptions.SlowBytesPerSecond);
}

TUpdater::~TUpdater()
{
    // The request goes before the file it writes into.
    delete FHttp;
    FHttp = nullptr;
}

template <typename TStep> void TUpdater::Step(TStep step)
{
    try {
        step();
    } catch (const EQuillonError& error) {
        Fail(error.Message());
    }
}

void TUpdater::Start()
{
    FRunning = true;
    FResult = {};
    emit Progress(tr("Waiting for %1 to close...").arg(ProgramDisplayName()), 0);
    FLock = std::make_unique<QLockFile>(FOptions.ProgramDir + QLatin1String(InstanceLockFileName));
    // Only a lock whose process is gone is stale, however old it is.
    FLock->setStaleLockTime(0);
    FExitDeadline = QDeadlineTimer(FOptions.WaitForExitMs);
    FLockTimer = new QTimer(this);
    FLockTimer->setInterval(100);
    connect(FLockTimer, &QTimer::timeout, this, [this] { Step([this] { LookForProgramExit(); }); });
    Step([this] { LookForProgramExit(); });
}

// One look at the lock: taken, the run goes on; otherwise the timer looks again, and the window goes on
// painting while the program closes.
void TUpdater::LookForProgramExit()
{
    if (!FLock->tryLock(0)) {
        CheckCancelled();
        if (FLock->error() == QLockFile::PermissionError)
            throw EUpdateError(tr("The program folder cannot be written: %1").arg(FOptions.ProgramDir));
        if (FExitDeadline.hasExpired())
            throw EUpdateError(
                tr("%1 is still running. Close it and start the update again.").arg(ProgramDisplayName()));
        if (!FLockTimer->isActive())
            FLockTimer->start();
        return;
    }
    FLockTimer->stop();
    FProgramExited = true;
    Prepare();
}

void TUpdater::Prepare()
{
    // Before anything else: the folder is made whole whatever an earlier run was doing when it stopped.
    const TInstallation::TRecovery recovery = FInstallation.RecoverInterrupted();
    FResult.Recovered = recovery.Message;
    if (!recovery.Message.isEmpty())
        emit Progress(recovery.Message, 0);
    FInstallation.RemoveStaging();
    FetchManifest();
}

void TUpdater::Cancel()
{
    FCancelled = true;
    // The request under way then fails with an EHttpError. The flag is set first so that the
    // handlers find it and report a cancel, not a failed download.
    FHttp->Disconnect();
}

void TUpdater::CheckCancelled() const
{
    if (FCancelled)
        throw EUpdateError(tr("The update was cancelled."));
}

bool TUpdater::StartProgram()
{
    return Launcher(FOptions.ProgramDir + QLatin1String(ProgramFileName), {});
}

void TUpdater::FetchManifest()
{
    CheckCancelled();
    emit Progress(tr("Reading the update information..."), 5);
    FReply = FHttp->Get(FOptions.BaseUrl + QLatin1String(UpdateInfoFileName));
    connect(FReply, &THttpReply::Finished, this,
            [this, reply = FReply.data()] { Step([this, reply] { ManifestArrived(*reply); }); });
}

void TUpdater::ManifestArrived(const THttpReply& reply)
{
    if (!reply.Ok()) {
        CheckCancelled();
        throw EUpdateError(tr("The update information could not be downloaded: %1").arg(reply.ErrorText()));
    }
    FManifest = ReadSignedManifest(reply.Body(), FOptions.PublicKey);
    // An older signed update offered again must not replace a newer version.
    if (!IsNewerVersion(FManifest.Version, FOptions.OldVersion))
        throw EUpdateError(tr("The update (version %1) is not newer than the installed version %2.")
                               .arg(FManifest.Version, FOptions.OldVersion));
    FNextFile = 0;
    DownloadNext();
}

void TUpdater::DownloadNext()
{
    CheckCancelled();
    if (FNextFile == FManifest.Files.size()) {
        Install();
        return;
    }
    const TUpdateFile& file = FManifest.Files[FNextFile];
    emit Progress(tr("Downloading %1...").arg(file.Path), int(10 + 80 * FNextFile / FManifest.Files.size()));
    const QString staged = FInstallation.Staged(file.Path);
    if (!MakeParentFolder(staged))
        throw EUpdateError(tr("The file \"%1\" could not be written.").arg(staged));
    FTarget = std::make_unique<TSafeSave>(staged);
    // Reading stops at the signed size: a longer answer is not the listed file.
    FReply = FHttp->Get(FileUrl(FOptions.BaseUrl, file.Path), &FTarget->Device(), file.Size);
    connect(FReply, &THttpReply::Finished, this,
            [this, reply = FReply.data()] { Step([this, reply] { FileArrived(*reply); }); });
}

void TUpdater::FileArrived(const THttpReply& reply)
{
    const TUpdateFile& file = FManifest.Files[FNextFile];
    const std::unique_ptr<TSafeSave> target = std::move(FTarget);
    if (!reply.Ok()) {
        CheckCancelled();
        // A full disk stops the download too; its own reason is the one to show.
        target->CheckWritten();
        throw EUpdateError(
            tr("The file \"%1\" could not be downloaded: %2").arg(file.Path, reply.ErrorText()));
    }
    target->Commit();
    const QString staged = FInstallation.Staged(file.Path);
    if (QFileInfo(staged).size() != file.Size || Sha256OfFile(staged) != file.Sha256)
        throw EUpdateError(
            tr("The downloaded file \"%1\" does not match its listed digest and size.").arg(file.Path));
    ++FNextFile;
    DownloadNext();
}

void TUpdater::Install()
{
    emit Progress(tr("Installing..."), 95);
    FInstallation.Install(FManifest);
    FResult.Installed = true;
    FResult.Message = tr("%1 was updated to version %2.").arg(ProgramDisplayName(), FManifest.Version);
    emit Progress(FResult.Message, 100);
    End(FResult);
}

void TUpdater::Fail(const QString& message)
{
    TUpdateResult result = FResult;
    result.Cancelled = FCancelled;
    if (!FProgramExited) {
        // Quillon may still be running, so it is not started a second time.
        End({false, FCancelled, message, false, {}});
        return;
    }
    result.Message = message + tr("\nThe installed version was left unchanged.");
    End(result);
}

void TUpdater::End(TUpdateResult result)
{
    if (FLockTimer)
        FLockTimer->stop();
    FTarget.reset();
    if (FProgramExited) {
        // A refused working folder is left as it is; RemoveStaging removes only a plain folder.
        FInstallation.RemoveStaging();
        if (!result.Recovered.isEmpty() && !result.Installed)
            result.Message = result.Recovered + QLatin1Char('\n') + result.Message;
    }
    FLock.reset();
    FRunning = false;
    emit Finished(result);
}
