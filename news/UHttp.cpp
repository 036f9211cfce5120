/*
 * Runs one HTTP request at a time and reports its end through a reply object. THttpClient checks
 * its own state and the address, starts the network request and wraps it in a THttpReply; a
 * refusal comes back as a reply too, already concluded. The reply's THttpTransfer copies the body
 * to the target and aborts the request on a time-out, an oversized answer or a failed write. The
 * end of a started request goes through NetworkFinished, which picks the error text; Conclude then
 * frees the client and queues Finished, after which the reply deletes itself.
 */
#include "news/UHttp.h"

#include <QBuffer>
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
    // Backslashes are doubled first; the other way round, the one put before a quote would be
    // doubled as well. The name a"b becomes a\"b.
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
    // Four significant digits without trailing zeros: 1500 ms reads "1.5" and 30000 ms reads "30".
    return QString::number(ms / 1000.0, 'g', 4);
}

// Why the client ended a request itself.
enum class TStop
{
    // StopWith replaces only this value, so the first reason is the one reported.
    None,
    ConnectTimeout,
    IdleTimeout,
    Deadline,
    TooLarge,
    WriteFailed,
};

} // namespace

// One request under way: copies the answer into its target within the cap, and ends the request when
// connecting takes too long or the server falls silent. Until the request is out the connect time-out
// runs; then every byte either way restarts the idle one.
class THttpTransfer
{
public:
    // Holds references to the reply and the target, so both must exist for as long as data can
    // arrive.
    THttpTransfer(QNetworkReply& reply, QIODevice& target, qint64 maxBytes, int connectTimeoutMs,
                  int idleTimeoutMs, qint64 deadlineMs)
        : FReply(reply), FTarget(target), FMaxBytes(maxBytes), FConnectTimeoutMs(connectTimeoutMs),
          FIdleTimeoutMs(idleTimeoutMs), FDeadlineMs(deadlineMs)
    {
        FWatchdog.setSingleShot(true);
        // The timers, being members, serve as context objects: when the transfer is destroyed, the
        // connections go with them and no lambda runs on a dead object.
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
    // Fetches what arrived after the last readyRead. A reply that ended in an error, as an aborted
    // one does, is not read any further.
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
        // None is listed for completeness; NetworkFinished asks for a message only after a stop.
        case TStop::WriteFailed:
        case TStop::None:
            break;
        }
        return THttpClient::tr("The answer from \"%1\" could not be stored.").arg(url);
    }

private:
    void Copy()
    {
        // Once a stop is recorded, data that is still buffered no longer reaches the target.
        if (FStop != TStop::None)
            return;
        const QByteArray chunk = FReply.readAll();
        // Comparing with the room left avoids a sum that could overflow. With a cap of 100 and 90
        // received, a chunk of 10 passes; one of 11 ends the request and none of it is written.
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
        // Without a usable length, as with a compressed answer, the cap is enforced by Copy alone
        // while the data comes in.
        const QVariant announced = AnnouncedLength(FReply);
        if (announced.isValid() && announced.toLongLong() > FMaxBytes)
            StopWith(TStop::TooLarge);
    }
    void HeardFrom()
    {
        // From here on a time-out means a silent server and no longer a failed connection.
        FRequestSent = true;
        FWatchdog.start(FIdleTimeoutMs);
    }
    void TimedOut() { StopWith(FRequestSent ? TStop::IdleTimeout : TStop::ConnectTimeout); }
    void StopWith(TStop why)
    {
        // The reason is stored before abort(), which can emit finished at once and so run
        // NetworkFinished, where Stop() is read.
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

// Being a child of the client lets the client's destructor find and delete replies that are still
// there. The buffer is open from the start because it is the target whenever the caller gives
// none.
THttpReply::THttpReply(THttpClient& client) : QObject(&client), FClient(client), FBodyBuffer(&FBody)
{
    FBodyBuffer.open(QIODevice::WriteOnly);
}

THttpReply::~THttpReply()
{
    if (FReply) {
        // Disconnected first, so that the finished signal from abort() does not call into an
        // object being destroyed. The transfer is a member and still exists at this point.
        FReply->disconnect(this);
        FReply->abort();
        delete FReply;
    }
}

void THttpReply::Start(QNetworkReply* reply, QIODevice* target, qint64 maxBytes, int connectTimeoutMs,
                       int idleTimeoutMs, qint64 deadlineMs)
{
    FReply = reply;
    FTransfer = std::make_unique<THttpTransfer>(*reply, target ? *target : FBodyBuffer, maxBytes,
                                                connectTimeoutMs, idleTimeoutMs, deadlineMs);
    connect(reply, &QNetworkReply::finished, this, &THttpReply::NetworkFinished);
    // The finished signal of such a reply may already have passed, so its handling is queued. The
    // caller also gets the THttpReply back before anything is concluded.
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &THttpReply::NetworkFinished, Qt::QueuedConnection);
    else
        FTransfer->Start();
}

void THttpReply::Abort()
{
    if (FFinished)
        return;
    // Set before abort(), because NetworkFinished may run inside that call and reads the flag to
    // choose the message.
    FCancelled = true;
    if (FReply && !FReply->isFinished())
        FReply->abort();
    // An abort normally finishes the reply on the spot; this one is finished here in any case.
    NetworkFinished();
}

void THttpReply::NetworkFinished()
{
    if (FFinished)
        return;
    QNetworkReply& reply = *FReply;
    if (!reply.isFinished()) {
        FCancelled = true;
        reply.abort();
    }
    // Comes before the error checks because the last copy can itself hit the cap or fail to write,
    // and because it completes the count that is compared with the announced length.
    FTransfer->Finish();
    const QString url = reply.url().toString();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant announced = AnnouncedLength(reply);
    // The order matters: a cancelled or stopped request also shows up as a network error, so the
    // more exact causes are asked first.
    QString error;
    if (FCancelled)
        error = THttpClient::tr("The request for \"%1\" was cancelled.").arg(url);
    else if (FTransfer->Stop() != TStop::None)
        error = FTransfer->StopMessage(url);
    else if (reply.error() != QNetworkReply::NoError)
        error = THttpClient::tr("Request for \"%1\" failed: %2").arg(url, reply.errorString());
    // A connection that drops midway can end without an error: the announced length tells.
    else if (announced.isValid() && announced.toLongLong() != FTransfer->Received())
        error = THttpClient::tr("The answer from \"%1\" was cut short.").arg(url);
    else if (!IsSuccessStatus(status))
        error = THttpClient::tr("Request for \"%1\" failed with status %2.").arg(url, status.toString());
    FReply->disconnect(this);
    // Deleted later and not here, because this code may be running inside a signal of that very
    // reply.
    FReply->deleteLater();
    FReply = nullptr;
    Conclude(error);
}

void THttpReply::Conclude(const QString& error)
{
    FFinished = true;
    FError = error;
    // The client is freed before Finished is emitted, so a handler can start the next request
    // straight away.
    FClient.Ended(this);
    // Handlers run from the event loop, never inside the call that ended the request.
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit Finished();
            deleteLater();
        },
        Qt::QueuedConnection);
}

THttpClient::THttpClient(QObject* parent) : QObject(parent), FManager(new QNetworkAccessManager(this))
{
    FManager->setCookieJar(new QNetworkCookieJar(FManager));
    // Redirects are followed, but not from https to http.
    FManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    FManager->setProxy(QNetworkProxy::NoProxy);
    // The client keeps its own time-outs (connect and idle, see THttpTransfer).
    FManager->setTransferTimeout(0);
}

THttpClient::~THttpClient()
{
    // Set before Disconnect, because ending the request emits BusyChanged, and a handler that asks
    // for another request then has to be refused.
    FShutDown = true;
    Disconnect();
    // The replies go before the manager they came from; their queued Finished goes with them.
    qDeleteAll(findChildren<THttpReply*>(QString(), Qt::FindDirectChildrenOnly));
}

// Returns an empty string when the request may start; parsed is then the address to use.
QString THttpClient::RefusalOf(const QString& url, QUrl& parsed) const
{
    if (FShutDown)
        return tr("The program is closing; \"%1\" was not requested.").arg(url);
    if (Busy())
        return tr("Another request is under way; \"%1\" was not requested.").arg(url);
    parsed = QUrl(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return tr("No host in the address \"%1\".").arg(url);
    return {};
}

QNetworkRequest THttpClient::MakeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    request.setRawHeader("Accept", Accept);
    request.setTransferTimeout(0);
    return request;
}

// The caller handles a refusal like any other failure: Finished is queued, so there is time to
// connect to it. A request already under way stays the active one, because Ended ignores other
// replies.
THttpReply* THttpClient::Refused(const QString& error)
{
    auto* reply = new THttpReply(*this);
    reply->Conclude(error);
    return reply;
}

THttpReply* THttpClient::Started(QNetworkReply* network, QIODevice* target, qint64 maxBytes)
{
    auto* reply = new THttpReply(*this);
    SetBusy(reply);
    reply->Start(network, target, maxBytes, FConnectTimeoutMs, FIdleTimeoutMs, DeadlineFor(maxBytes));
    return reply;
}

// With a target the body is written there, and the target must last until the request ends; with
// null it is collected in the reply.
THttpReply* THttpClient::Get(const QString& url, QIODevice* target, qint64 maxBytes)
{
    QUrl parsed;
    if (const QString refusal = RefusalOf(url, parsed); !refusal.isEmpty())
        return Refused(refusal);
    QNetworkRequest request = MakeRequest(parsed);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(ContentType));
    return Started(FManager->get(request), target, maxBytes);
}

THttpReply* THttpClient::PostMultipart(const QString& url, const QList<THttpField>& fields)
{
    QUrl parsed;
    if (const QString refusal = RefusalOf(url, parsed); !refusal.isEmpty())
        return Refused(refusal);
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const THttpField& field : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", FormDataDisposition(field.Name));
        part.setBody(field.Value);
        body->append(part);
    }
    QNetworkReply* network = FManager->post(MakeRequest(parsed), body);
    // The upload reads from body while it runs, so body belongs to the network reply and is
    // deleted together with it.
    body->setParent(network);
    return Started(network, nullptr, DefaultMaxAnswerBytes);
}

void THttpClient::Ended(THttpReply* reply)
{
    if (FReply == reply)
        SetBusy(nullptr);
}

qint64 THttpClient::DeadlineFor(qint64 maxBytes) const
{
    // The default cap gets the plain deadline. A rate of 0 or less is caught here too, before it
    // could be divided by.
    if (maxBytes == DefaultMaxAnswerBytes || FSlowBytesPerSecond <= 0)
        return FDeadlineMs;
    // Adds the time maxBytes takes at the slow rate: 2500 bytes at 1000 a second give 2 * 1000 +
    // 500 * 1000 / 1000 = 2500 ms. Dividing before multiplying keeps large sizes from overflowing
    // and the remainder term keeps the fraction.
    return FDeadlineMs + maxBytes / FSlowBytesPerSecond * 1000 +
           maxBytes % FSlowBytesPerSecond * 1000 / FSlowBytesPerSecond;
}

void THttpClient::SetBusy(THttpReply* reply)
{
    const bool wasBusy = Busy();
    // Stored before the signal, so a handler that calls Busy() sees the new state. Nothing is
    // emitted when the state stays the same.
    FReply = reply;
    if (wasBusy != Busy())
        emit BusyChanged(Busy());
}

// Cancels the running request and drops kept connections, but the client can be used again
// afterwards; after Shutdown, further requests are refused.
void THttpClient::Disconnect()
{
    if (FReply)
        FReply->Abort();
    FManager->clearConnectionCache();
}

void THttpClient::Shutdown()
{
    FShutDown = true;
    Disconnect();
}

bool THttpClient::Busy() const
{
    return !FReply.isNull();
}
