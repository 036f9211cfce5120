#pragma once

#include "store/UErrors.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QIODevice;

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
    // Ends the request under way, if any, and drops the connections.
    void Disconnect();
    bool Busy() const;

signals:
    void BusyChanged(bool busy);
};
