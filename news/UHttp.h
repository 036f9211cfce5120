#pragma once

#include "base/UErrors.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QEventLoop;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class EHttpError : public EQuillonError
{
public:
    using EQuillonError::EQuillonError;
};

struct THttpField
{
    QByteArray Name;
    QByteArray Value;
};

// The program's one HTTP client. A request waits in a local event loop, so the window keeps painting;
// every failure (no host, refused connection, HTTP error status, a server that stops answering, an answer
// larger than the caller allows) throws EHttpError.
//
// A server that accepts a connection and then says nothing would hold a request for ever: a request ends
// when connecting takes longer than the connect time-out, or when no byte moves either way for the idle
// time-out, and every request ends at its overall deadline, however slowly the server goes on sending. Every
// answer has a size cap, so an endless answer ends as a failure instead of filling memory.
//
// One request at a time: a request started while another one waits (from a handler that ran inside the
// first one's event loop) throws EHttpError at once instead of queueing. Queueing would nest the second
// request's loop inside the first, so the first could not return before the second ended anyway.
// News replies and the update information: a few KiB in practice.
inline constexpr qint64 DefaultMaxAnswerBytes = 4 * 1024 * 1024;
inline constexpr int DefaultConnectTimeoutMs = 30000;
inline constexpr int DefaultIdleTimeoutMs = 30000;
// A server that sends a byte now and then is never idle: every request also ends at a deadline. News and the
// update information are small; a larger answer (an update file) gets this much time and as long again as its
// size takes at a slow but honest rate (16 KiB/s).
inline constexpr int DefaultDeadlineMs = 60000;
inline constexpr qint64 DefaultSlowBytesPerSecond = 16 * 1024;

class THttpClient : public QObject
{
    Q_OBJECT

public:
    explicit THttpClient(QObject* parent = nullptr);
    ~THttpClient() override;

    // GET into the target device. An answer longer than maxBytes fails as soon as it is known to be: the
    // target then holds at most maxBytes of it. The deadline is DeadlineMs(), or for a caller's own cap
    // DeadlineFor(maxBytes).
    void Get(const QString& url, QIODevice& target, qint64 maxBytes = DefaultMaxAnswerBytes);
    // POST of a multipart/form-data body; returns the response body (at most DefaultMaxAnswerBytes).
    QByteArray PostMultipart(const QString& url, const QList<THttpField>& fields);
    // Ends the request under way, if any, and drops the connections. The waiting call throws.
    void Disconnect();
    // Disconnect, for good: every later request throws at once. For the window's close, after which the
    // program must end whatever the servers do.
    void Shutdown();
    bool IsShutDown() const { return FShutDown; }
    bool Busy() const;

    // Time-outs of the requests started from now on, in milliseconds.
    void SetConnectTimeoutMs(int ms) { FConnectTimeoutMs = ms; }
    void SetIdleTimeoutMs(int ms) { FIdleTimeoutMs = ms; }
    int ConnectTimeoutMs() const { return FConnectTimeoutMs; }
    int IdleTimeoutMs() const { return FIdleTimeoutMs; }
    // The overall deadline of a request for a small answer, and the rate a larger one is allowed.
    void SetDeadlineMs(int ms) { FDeadlineMs = ms; }
    void SetSlowBytesPerSecond(qint64 rate) { FSlowBytesPerSecond = rate; }
    int DeadlineMs() const { return FDeadlineMs; }
    // The deadline of a request: DeadlineMs() under the default cap; under a caller's own cap (an update
    // file's signed size) as long again as that size takes at the slow rate.
    qint64 DeadlineFor(qint64 maxBytes) const;

    static constexpr auto UserAgent = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 4.0)";
    static constexpr auto Accept = "text/html, */*";
    static constexpr auto ContentType = "text/html";

signals:
    void BusyChanged(bool busy);

private:
    QNetworkRequest MakeRequest(const QUrl& url) const;
    QUrl CheckedUrl(const QString& url) const;
    void CheckIdle(const QString& url) const;
    // Waits for the reply in a local loop, copying the body into target as it arrives; throws on failure.
    void Await(QNetworkReply* reply, QIODevice& target, qint64 maxBytes);
    void SetBusy(QNetworkReply* reply);

    QNetworkAccessManager* FManager = nullptr;
    QPointer<QNetworkReply> FReply;
    QEventLoop* FLoop = nullptr;
    bool FCancelled = false;
    bool FShutDown = false;
    int FConnectTimeoutMs = DefaultConnectTimeoutMs;
    int FIdleTimeoutMs = DefaultIdleTimeoutMs;
    int FDeadlineMs = DefaultDeadlineMs;
    qint64 FSlowBytesPerSecond = DefaultSlowBytesPerSecond;
};
