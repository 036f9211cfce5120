#pragma once

#include "store/UErrors.h"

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
// every failure (no host, refused connection, HTTP error status) throws EHttpError.
//
// One request at a time: a request started while another one waits (from a handler that ran inside the
// first one's event loop) throws EHttpError at once instead of queueing. Queueing would nest the second
// request's loop inside the first, so the first could not return before the second ended anyway.
class THttpClient : public QObject
{
    Q_OBJECT

public:
    explicit THttpClient(QObject* parent = nullptr);
    ~THttpClient() override;

    // GET into the target device.
    void Get(const QString& url, QIODevice& target);
    // POST of a multipart/form-data body; returns the response body.
    QByteArray PostMultipart(const QString& url, const QList<THttpField>& fields);
    // Ends the request under way, if any, and drops the connections. The waiting call throws.
    void Disconnect();
    bool Busy() const;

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
    void Await(QNetworkReply* reply, QIODevice& target);
    void SetBusy(QNetworkReply* reply);

    QNetworkAccessManager* FManager = nullptr;
    QPointer<QNetworkReply> FReply;
    QEventLoop* FLoop = nullptr;
    bool FCancelled = false;
};
