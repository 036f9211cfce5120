/*
 * Runs one HTTP request at a time and makes the caller wait for it in a nested event loop, so the
 * program keeps handling events meanwhile. Get writes the answer to a device and PostMultipart
 * returns it as bytes; both pass their reply to Await. There a TTransfer copies the data and
 * enforces size and time limits, and Await then turns a cancel, a limit, a network error, a short
 * answer or a bad status into an EHttpError. Disconnect reaches a waiting request through FReply
 * and FLoop.
 */
#include "news/UHttp.h"

#include <QBuffer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>

namespace {

QByteArray FormDataDisposition(const QByteArray& name)
{
    QByteArray quoted = name;
    // Backslashes are doubled first; the other way round, those added before quotes would be
    // doubled too.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return "form-data; name=\"" + quoted + '"';
}

bool IsSuccessStatus(const QVariant& status)
{
    // A reply without a status (not HTTP) never counts as success.
    return status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
}

// The announced length counts the bytes sent; a compressed answer arrives unpacked and longer, so only
// an uncompressed answer's length is known in advance.
QVariant AnnouncedLength(const QNetworkReply& reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity" ? reply.header(QNetworkRequest::ContentLengthHeader)
                                                        : QVariant();
}

constexpr qint64 ReadAheadBytes = 256 * 1024;

QString Seconds(qint64 ms)
{
    // Four significant digits without trailing zeros: 1500 ms gives 1.5 and 30000 ms gives 30.
    return QString::number(ms / 1000.0, 'g', 4);
}

// Why the client ended a request itself.
enum class TStop
{
    // TTransfer has not stopped the request. A cancel by the client is recorded in FCancelled
    // instead.
    None,
    ConnectTimeout,
    IdleTimeout,
    Deadline,
    TooLarge,
    WriteFailed,
};

// One request under way: copies the answer into its target within the cap, and ends the request when
// connecting takes too long or the server falls silent. Until the request is out the connect time-out
// runs; then every byte either way restarts the idle one.
class TTransfer
{
public:
    TTransfer(QNetworkReply& reply, QIODevice& target, qint64 maxBytes, int connectTimeoutMs,
              int idleTimeoutMs, qint64 deadlineMs)
        : FReply(reply), FTarget(target), FMaxBytes(maxBytes), FConnectTimeoutMs(connectTimeoutMs),
          FIdleTimeoutMs(idleTimeoutMs), FDeadlineMs(deadlineMs)
    {
        FWatchdog.setSingleShot(true);
        // The timers serve as context objects for the connections, so these end with the transfer.
        // The reply lives on until deleteLater takes effect and must not call into a destroyed
        // transfer.
        QObject::connect(&FWatchdog, &QTimer::timeout, &FWatchdog, [this] { TimedOut(); });
        FDeadline.setSingleShot(true);
        FDeadline.setTimerType(Qt::CoarseTimer);
        QObject::connect(&FDeadline, &QTimer::timeout, &FDeadline, [this] { StopWith(TStop::Deadline); });
        QObject::connect(&reply, &QNetworkReply::requestSent, &FWatchdog, [this] { HeardFrom(); });
        QObject::connect(&reply, &QNetworkReply::uploadProgress, &FWatchdog, [this] { HeardFrom(); });
        QObject::connect(&reply, &QNetworkReply::downloadProgress, &FWatchdog, [this] { HeardFrom(); });
        QObject::connect(&reply, &QNetworkReply::metaDataChanged, &FWatchdog, [this] { CheckAnnounced(); });
        QObject::connect(&reply, &QNetworkReply::readyRead, &FWatchdog, [this] { Copy(); });
        // The network thread reads ahead only this far, so a fast server cannot fill memory before the
        // cap is seen here.
        reply.setReadBufferSize(ReadAheadBytes);
    }

    void Start()
    {
        FWatchdog.start(FConnectTimeoutMs);
        // QTimer takes an int: a deadline beyond it (an update of gigabytes) is as good as none.
        FDeadline.start(int(std::min<qint64>(FDeadlineMs, std::numeric_limits<int>::max())));
    }
    // Fetches bytes still buffered when the reply finished. This last copy can itself hit the cap
    // or a write error, so Stop has to be read afterwards.
    void Finish()
    {
        FWatchdog.stop();
        FDeadline.stop();
        if (FReply.error() == QNetworkReply::NoError)
            Copy();
    }
    TStop Stop() const { return FStop; }
    qint64 Received() const { return FReceived; }
    QString StopMessage(const QString& url) const
    {
        switch (FStop) {
        case TStop::ConnectTimeout:
            return THttpClient::tr("No connection to \"%1\" within %2 seconds.")
                .arg(url, Seconds(FConnectTimeoutMs));
        case TStop::IdleTimeout:
            return THttpClient::tr("The server of \"%1\" sent nothing for %2 seconds.")
                .arg(url, Seconds(FIdleTimeoutMs));
        case TStop::Deadline:
            return THttpClient::tr("The answer from \"%1\" did not arrive within %2 seconds.")
                .arg(url, Seconds(FDeadlineMs));
        case TStop::TooLarge:
            return THttpClient::tr("The answer from \"%1\" is larger than the %2 bytes expected.")
                .arg(url)
                .arg(FMaxBytes);
        case TStop::WriteFailed:
        case TStop::None:
            break;
        }
        return THttpClient::tr("The answer from \"%1\" could not be stored.").arg(url);
    }

private:
    void Copy()
    {
        // Data that arrives after a stop is ignored, so nothing more reaches the target.
        if (FStop != TStop::None)
            return;
        const QByteArray chunk = FReply.readAll();
        // Compares with the room left, so the cap itself is allowed: with a cap of 100 and 90
        // received, 10 more bytes pass and 11 stop the request. The chunk that is too large is not
        // written, but earlier ones are already in the target.
        if (chunk.size() > FMaxBytes - FReceived) {
            StopWith(TStop::TooLarge);
            return;
        }
        FReceived += chunk.size();
        if (!chunk.isEmpty() && FTarget.write(chunk) != chunk.size())
            StopWith(TStop::WriteFailed);
    }
    // A length announced beyond the cap ends the request before any of the body is read.
    void CheckAnnounced()
    {
        const QVariant announced = AnnouncedLength(FReply);
        if (announced.isValid() && announced.toLongLong() > FMaxBytes)
            StopWith(TStop::TooLarge);
    }
    void HeardFrom()
    {
        FRequestSent = true;
        FWatchdog.start(FIdleTimeoutMs);
    }
    // The watchdog serves both limits, and whether anything was heard yet tells which one ran out.
    void TimedOut() { StopWith(FRequestSent ? TStop::IdleTimeout : TStop::ConnectTimeout); }
    void StopWith(TStop why)
    {
        // The first reason wins. It is set before the abort because aborting emits signals that
        // can lead back here.
        if (FStop == TStop::None)
            FStop = why;
        FReply.abort();
    }

    QNetworkReply& FReply;
    QIODevice& FTarget;
    const qint64 FMaxBytes;
    const int FConnectTimeoutMs;
    const int FIdleTimeoutMs;
    const qint64 FDeadlineMs;
    QTimer FWatchdog;
    QTimer FDeadline;
    bool FRequestSent = false;
    qint64 FReceived = 0;
    TStop FStop = TStop::None;
};

} // namespace

THttpClient::THttpClient(QObject* parent) : QObject(parent), FManager(new QNetworkAccessManager(this))
{
    FManager->setCookieJar(new QNetworkCookieJar(FManager));
    // Redirects are followed, but not from https to http.
    FManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    FManager->setProxy(QNetworkProxy::NoProxy);
    // The client keeps its own time-outs (connect and idle, see Await).
    FManager->setTransferTimeout(0);
}

THttpClient::~THttpClient()
{
    // Ends a loop still running in Await, which then finds the client gone and throws without
    // touching its members.
    Disconnect();
}

QUrl THttpClient::CheckedUrl(const QString& url) const
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw EHttpError(tr("No host in the address \"%1\".").arg(url));
    return parsed;
}

// The nested loop lets other code call in while a request waits. A second one is refused here,
// before it could replace FReply and FLoop.
void THttpClient::CheckIdle(const QString& url) const
{
    if (FShutDown)
        throw EHttpError(tr("The program is closing; \"%1\" was not requested.").arg(url));
    if (Busy())
        throw EHttpError(tr("Another request is under way; \"%1\" was not requested.").arg(url));
}

QNetworkRequest THttpClient::MakeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    request.setRawHeader("Accept", Accept);
    request.setTransferTimeout(0);
    return request;
}

// The target must be open for writing. If this throws, it may already hold part of the answer.
void THttpClient::Get(const QString& url, QIODevice& target, qint64 maxBytes)
{
    CheckIdle(url);
    QNetworkRequest request = MakeRequest(CheckedUrl(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(ContentType));
    Await(FManager->get(request), target, maxBytes);
}

QByteArray THttpClient::PostMultipart(const QString& url, const QList<THttpField>& fields)
{
    CheckIdle(url);
    const QNetworkRequest request = MakeRequest(CheckedUrl(url));
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const THttpField& field : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", FormDataDisposition(field.Name));
        part.setBody(field.Value);
        body->append(part);
    }
    QNetworkReply* reply = FManager->post(request, body);
    // The upload reads from body while the request runs, so the reply owns it and both go
    // together.
    body->setParent(reply);
    QByteArray response;
    QBuffer buffer(&response);
    buffer.open(QIODevice::WriteOnly);
    Await(reply, buffer, DefaultMaxAnswerBytes);
    return response;
}

void THttpClient::Await(QNetworkReply* reply, QIODevice& target, qint64 maxBytes)
{
    // Turns null if the client is destroyed during the loop; after that no member may be used.
    QPointer<THttpClient> alive(this);
    QEventLoop loop;
    TTransfer transfer(*reply, target, maxBytes, FConnectTimeoutMs, FIdleTimeoutMs, DeadlineFor(maxBytes));
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    FLoop = &loop;
    FCancelled = false;
    SetBusy(reply);
    // A reply that is already finished will not signal again, so entering the loop would wait for
    // an event that has passed.
    if (!reply->isFinished()) {
        transfer.Start();
        loop.exec();
    }

    // The client (and the reply with it) may have been destroyed while the loop ran.
    if (!alive)
        throw EHttpError(tr("The request was ended because its window closed."));
    FLoop = nullptr;
    // The loop also ends when the application quits: the request is then abandoned.
    if (!reply->isFinished()) {
        FCancelled = true;
        reply->abort();
    }
    // Everything needed later is copied into locals before SetBusy(nullptr). Handlers of
    // BusyChanged may start another request, which resets FCancelled.
    const bool cancelled = FCancelled;
    transfer.Finish();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString url = reply->url().toString();
    const QVariant announced = AnnouncedLength(*reply);
    reply->disconnect(&loop);
    reply->deleteLater();
    SetBusy(nullptr);

    // The order matters: a cancel or a stop also leaves a network error on the reply, whose
    // general text would hide the real reason.
    if (cancelled)
        throw EHttpError(tr("The request for \"%1\" was cancelled.").arg(url));
    if (transfer.Stop() != TStop::None)
        throw EHttpError(transfer.StopMessage(url));
    if (error != QNetworkReply::NoError)
        throw EHttpError(tr("Request for \"%1\" failed: %2").arg(url, errorText));
    // A connection that drops midway can end without an error: the announced length tells.
    if (announced.isValid() && announced.toLongLong() != transfer.Received())
        throw EHttpError(tr("The answer from \"%1\" was cut short.").arg(url));
    // Qt reports statuses from 400 up as errors, caught above; this catches others outside 200 to
    // 299, such as 304.
    if (!IsSuccessStatus(status))
        throw EHttpError(tr("Request for \"%1\" failed with status %2.").arg(url, status.toString()));
}

qint64 THttpClient::DeadlineFor(qint64 maxBytes) const
{
    if (maxBytes == DefaultMaxAnswerBytes || FSlowBytesPerSecond <= 0)
        return FDeadlineMs;
    // Adds the time maxBytes takes at the slow rate. At 1000 bytes per second, 2500 bytes add 2000
    // ms for the whole seconds and 500 ms for the rest. Splitting it this way avoids multiplying
    // all of maxBytes by 1000, which could overflow.
    return FDeadlineMs + maxBytes / FSlowBytesPerSecond * 1000 +
           maxBytes % FSlowBytesPerSecond * 1000 / FSlowBytesPerSecond;
}

void THttpClient::SetBusy(QNetworkReply* reply)
{
    const bool wasBusy = Busy();
    // Stored before the signal, so handlers that ask Busy see the new state; replacing one reply
    // by another emits nothing.
    FReply = reply;
    if (wasBusy != Busy())
        emit BusyChanged(Busy());
}

void THttpClient::Disconnect()
{
    if (FReply) {
        // Set before the abort, so that Await reports a cancel and not a network error.
        FCancelled = true;
        FReply->abort();
    }
    if (FLoop)
        FLoop->quit();
    FManager->clearConnectionCache();
}

void THttpClient::Shutdown()
{
    // Set first, so that no handler running during Disconnect can start a new request; CheckIdle
    // refuses them from now on.
    FShutDown = true;
    Disconnect();
}

bool THttpClient::Busy() const
{
    return !FReply.isNull();
}
