#pragma once

#include "news/UHttp.h"
#include "store/UCheckResult.h"

#include <QByteArrayView>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// Checking a list's addresses: whether each still leads to a live page, many at a time.
//
// A probe asks a small GET (or HEAD first, see HeadFirst) and follows redirects itself, up to a limit; where
// HEAD fails (a server that refuses the method, an error), or where it answers with a page, a small GET
// follows. The first bytes of a page tell whether it is a parking page; the rest is not read. Every request
// has the HTTP client's connect and idle time-outs, every address its deadline, and a GET reads at most
// MaxBodyBytes.

struct TSiteCheckLimits
{
    int ConnectTimeoutMs = DefaultConnectTimeoutMs;
    int IdleTimeoutMs = DefaultIdleTimeoutMs;
    int DeadlineMs = DefaultDeadlineMs;
    qint64 MaxBodyBytes = 64 * 1024;
    int MaxRedirects = 5;
    int Concurrency = 16;
    // HEAD first, a small GET after it for a page (the parking check needs its first bytes) or where HEAD
    // fails. Off, a probe asks the small GET at once: a page then costs one trip instead of two, and its
    // answer tells all HEAD would have told.
    bool HeadFirst = false;

    // The client's time-outs and deadline, the checker's own cap, redirects and concurrency.
    static TSiteCheckLimits Of(const THttpClient& client);
};
inline constexpr int MaxCheckConcurrency = 64;

struct TSiteCheckAnswer
{
    TCheckResult Result = TCheckResult::NoAnswer;
    QString MovedTo; // Moved: the address the redirects ended at
    QString Detail;  // what was seen, for a tooltip ("404", "connection refused", "image/png")
};

// Whether a page's first bytes say the domain is parked or for sale (a short table of phrases).
bool LooksParked(QByteArrayView body);
// Whether a content type names a page (HTML, XHTML, or none said).
bool IsPageType(QByteArrayView contentType);

class TSiteChecker : public QObject
{
    Q_OBJECT

public:
    explicit TSiteChecker(const TSiteCheckLimits& limits, QObject* parent = nullptr);
    ~TSiteChecker() override;

    // Checks the addresses (http and https; anything else is Not a web page at once), Concurrency at a
    // time, in order. Checked comes for each address as its answer is known, Finished once all are.
    void Start(const QStringList& addresses);
    // Ends every request under way; Finished(true) follows, and no Checked after it.
    void Cancel();
    bool Running() const { return FRunning; }
    int DoneCount() const { return FDone; }

signals:
    void Checked(int index, const TSiteCheckAnswer& answer);
    void Finished(bool cancelled);

private:
    struct TProbe;
    void StartMore();
    void Send(TProbe& probe);
    void ReplyFinished(TProbe& probe);
    void Answer(TProbe& probe, TSiteCheckAnswer answer);
    void FinishIfDone();

    TSiteCheckLimits FLimits;
    // A manager keeps at most six connections to one server: one manager for each probe at a time, so a list
    // whose addresses share a server is asked as many at once as the others.
    std::vector<QNetworkAccessManager*> FManagers;
    QStringList FAddresses;
    std::vector<std::unique_ptr<TProbe>> FProbes;
    int FNext = 0;
    int FDone = 0;
    bool FRunning = false;
};
