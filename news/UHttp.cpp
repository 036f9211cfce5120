#include "news/UHttp.h"

#include <QBuffer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

QByteArray FormDataDisposition(const QByteArray& name)
{
    QByteArray quoted = name;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return "form-data; name=\"" + quoted + '"';
}

bool IsSuccessStatus(const QVariant& status)
{
    // A reply without a status (not HTTP) never counts as success.
    return status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
}

} // namespace

THttpClient::THttpClient(QObject* parent) : QObject(parent), FManager(new QNetworkAccessManager(this))
{
    FManager->setCookieJar(new QNetworkCookieJar(FManager));
    FManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    FManager->setProxy(QNetworkProxy::NoProxy);
    // No read time-out: a request waits until the server answers or the connection fails.
    FManager->setTransferTimeout(0);
}

THttpClient::~THttpClient()
{
    Disconnect();
}

QUrl THttpClient::CheckedUrl(const QString& url) const
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw EHttpError(QStringLiteral("No host in the address \"%1\".").arg(url));
    return parsed;
}

void THttpClient::CheckIdle(const QString& url) const
{
    if (Busy())
        throw EHttpError(QStringLiteral("Another request is under way; \"%1\" was not requested.").arg(url));
}

QNetworkRequest THttpClient::MakeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    request.setRawHeader("Accept", Accept);
    request.setTransferTimeout(0);
    return request;
}

void THttpClient::Get(const QString& url, QIODevice& target)
{
    CheckIdle(url);
    QNetworkRequest request = MakeRequest(CheckedUrl(url));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(ContentType));
    Await(FManager->get(request), target);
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
    body->setParent(reply);
    QByteArray response;
    QBuffer buffer(&response);
    buffer.open(QIODevice::WriteOnly);
    Await(reply, buffer);
    return response;
}

void THttpClient::Await(QNetworkReply* reply, QIODevice& target)
{
    QPointer<THttpClient> alive(this);
    QEventLoop loop;
    bool writeFailed = false;
    qint64 received = 0;
    auto copy = [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (!writeFailed && !chunk.isEmpty() && target.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, &loop, copy);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    FLoop = &loop;
    FCancelled = false;
    SetBusy(reply);
    if (!reply->isFinished())
        loop.exec();

    // The client (and the reply with it) may have been destroyed while the loop ran.
    if (!alive)
        throw EHttpError(QStringLiteral("The request was ended because its window closed."));
    FLoop = nullptr;
    // The loop also ends when the application quits: the request is then abandoned.
    if (!reply->isFinished()) {
        FCancelled = true;
        reply->abort();
    }
    const bool cancelled = FCancelled;
    if (reply->error() == QNetworkReply::NoError)
        copy();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString url = reply->url().toString();
    // The announced length counts the bytes sent; a compressed answer arrives unpacked and longer.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant announced = encoding.isEmpty() || encoding == "identity"
                                   ? reply->header(QNetworkRequest::ContentLengthHeader)
                                   : QVariant();
    reply->disconnect(&loop);
    reply->deleteLater();
    SetBusy(nullptr);

    if (cancelled)
        throw EHttpError(QStringLiteral("The request for \"%1\" was cancelled.").arg(url));
    if (writeFailed)
        throw EHttpError(QStringLiteral("The answer from \"%1\" could not be stored.").arg(url));
    if (error != QNetworkReply::NoError)
        throw EHttpError(QStringLiteral("Request for \"%1\" failed: %2").arg(url, errorText));
    // A connection that drops midway can end without an error: the announced length tells.
    if (announced.isValid() && announced.toLongLong() != received)
        throw EHttpError(QStringLiteral("The answer from \"%1\" was cut short.").arg(url));
    if (!IsSuccessStatus(status))
        throw EHttpError(
            QStringLiteral("Request for \"%1\" failed with status %2.").arg(url, status.toString()));
}

void THttpClient::SetBusy(QNetworkReply* reply)
{
    const bool wasBusy = Busy();
    FReply = reply;
    if (wasBusy != Busy())
        emit BusyChanged(Busy());
}

void THttpClient::Disconnect()
{
    if (FReply) {
        FCancelled = true;
        FReply->abort();
    }
    if (FLoop)
        FLoop->quit();
    FManager->clearConnectionCache();
}

bool THttpClient::Busy() const
{
    return !FReply.isNull();
}
