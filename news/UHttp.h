#pragma once

#include "base/UErrors.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class THttpClient;
class THttpTransfer;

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

// News replies and the update information: a few KiB in practice.
inline constexpr qint64 DefaultMaxAnswerBytes = 4 * 1024 * 1024;
inline constexpr int DefaultConnectTimeoutMs = 30000;
inline constexpr int DefaultIdleTimeoutMs = 30000;
// A server that sends a byte now and then is never idle: every request also ends at a deadline. News and the
// update information are small; a larger answer (an update file) gets this much time and as long again as its
// size takes at a slow but honest rate (16 KiB/s).
inline constexpr int DefaultDeadlineMs = 60000;
inline constexpr qint64 DefaultSlowBytesPerSecond = 16 * 1024;

// One request of a THttpClient, owned by the client. It emits Finished exactly once, always from the event
// loop and never inside a call to the client or to Abort(), so a handler may start the next request; the
// reply is deleted after its handlers ran. Connect Finished with a context object of the caller's: once that
// object is gone, nothing is called.
class THttpReply : public QObject
{
    Q_OBJECT

public:
    ~THttpReply() override;

    bool IsFinished() const { return FFinished; }
    // After Finished: true when the whole answer arrived with a success status.
    bool Ok() const { return FFinished && FError.isEmpty(); }
    // Why the request failed, for the user; empty when it succeeded.
    const QString& ErrorText() const { return FError; }
    // The answer of a request made without a target device of its own.
    const QByteArray& Body() const { return FBody; }
    // Ends the request as cancelled; Finished follows from the event loop.
    void Abort();

signals:
    void Finished();

private:
    friend class THttpClient;
    explicit THttpReply(THttpClient& client);
    void Start(QNetworkReply* reply, QIODevice* target, qint64 maxBytes, int connectTimeoutMs,
               int idleTimeoutMs, qint64 deadlineMs);
    void NetworkFinished();
    void Conclude(const QString& error);

    THttpClient& FClient;
    QPointer<QNetworkReply> FReply;
    std::unique_ptr<THttpTransfer> FTransfer;
    QByteArray FBody;
    QBuffer FBodyBuffer;
    QString FError;
    bool FCancelled = false;
    bool FFinished = false;
};

// The program's one HTTP client. A request returns at once with its THttpReply; the caller goes on in the
// reply's Finished handler, so the window goes on handling input meanwhile and nothing runs inside a wait.
// Every failure (a refused request, no host, refused connection, HTTP error status, a server that stops
// answering, an answer larger than the caller allows) finishes the reply with ErrorText; nothing throws.
//
// A server that accepts a connection and then says nothing would hold a request for ever: a request ends
// when connecting takes longer than the connect time-out, or when no byte moves either way for the idle
// time-out, and every request ends at its overall deadline, however slowly the server goes on sending. Every
// answer has a size cap, so an endless answer ends as a failure instead of filling memory: the network
// thread reads ahead only a little, and a length announced beyond the cap ends the request before the body.
// Redirects are followed unless they lead from https to http; cookies are kept for the client's life.
//
// One request at a time: a request made while another one runs fails at once ("Another request is under
// way") instead of queueing; BusyChanged lets commands wait with it. Disconnect() ends the request under
// way; Shutdown() (the window's close) does so for good: every later request fails at once, so the program
// ends whatever the servers do. Destroying the client ends its requests without calling anyone back.
class THttpClient : public QObject
{
    Q_OBJECT

public:
    explicit THttpClient(QObject* parent = nullptr);
    ~THttpClient() override;

    // GET into target, or into the reply's Body() without one; the target must outlive the reply (or the
    // caller aborts it first). An answer longer than maxBytes fails as soon as it is known to be: the target
    // then holds at most maxBytes of it. The deadline is DeadlineMs(), or for a caller's own cap
    // DeadlineFor(maxBytes).
    THttpReply* Get(const QString& url, QIODevice* target = nullptr, qint64 maxBytes = DefaultMaxAnswerBytes);
    // POST of a multipart/form-data body; the response body (at most DefaultMaxAnswerBytes) in Body().
    THttpReply* PostMultipart(const QString& url, const QList<THttpField>& fields);
    // Ends the request under way, if any, as cancelled, and drops the connections.
    void Disconnect();
    // Disconnect, for good: every later request fails at once.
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
    friend class THttpReply;
    QNetworkRequest MakeRequest(const QUrl& url) const;
    // The reason a request for url cannot be made now; empty when it can.
    QString RefusalOf(const QString& url, QUrl& parsed) const;
    THttpReply* Refused(const QString& error);
    THttpReply* Started(QNetworkReply* reply, QIODevice* target, qint64 maxBytes);
    void Ended(THttpReply* reply);
    void SetBusy(THttpReply* reply);

    QNetworkAccessManager* FManager = nullptr;
    QPointer<THttpReply> FReply;
    bool FShutDown = false;
    int FConnectTimeoutMs = DefaultConnectTimeoutMs;
    int FIdleTimeoutMs = DefaultIdleTimeoutMs;
    int FDeadlineMs = DefaultDeadlineMs;
    qint64 FSlowBytesPerSecond = DefaultSlowBytesPerSecond;
};
