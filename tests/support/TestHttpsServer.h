/*
 * Makes a short-lived key and certificate with the openssl command and serves one fixed page over
 * TLS with them. A caller runs Make() first, checks IsNull(), then hands the result to the server,
 * which listens as soon as it is constructed. Decrypted bytes gather per socket until the request
 * head is whole; then the path is recorded, the page goes out and the connection is closed. All of
 * this happens in signal handlers, so the thread's event loop must run for a client to be
 * answered.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

// A self-signed certificate for 127.0.0.1 and localhost, made by the openssl command in a temporary
// folder; empty when openssl is missing or fails.
struct TSelfSignedCertificate
{
    QSslCertificate Certificate;
    QSslKey Key;

    bool IsNull() const { return Certificate.isNull() || Key.isNull(); }

    static TSelfSignedCertificate Make()
    {
        TSelfSignedCertificate made;
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        QTemporaryDir dir;
        if (openssl.isEmpty() || !dir.isValid())
            return made;
        const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
        const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
        QProcess run;
        run.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                            QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile});
        // waitForFinished is also false when the process never started, so a failed start and a
        // run longer than 30 seconds both give the empty result.
        if (!run.waitForFinished(30000) || run.exitCode() != 0)
            return made;
        QFile cert(certFile);
        QFile key(keyFile);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return made;
        made.Certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
        // The algorithm must be the one passed to -newkey above, or the key comes out null. No
        // passphrase is needed because -nodes leaves the key file unencrypted.
        made.Key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
        return made;
    }
};

// An HTTPS server on 127.0.0.1 that answers every request with one page and writes down the paths it
// was asked for (all but the engine's own favicon requests); one request per connection.
class TTestHttpsServer : public QTcpServer
{
public:
    TTestHttpsServer(const TSelfSignedCertificate& certificate, const QByteArray& page)
        : FCertificate(certificate), FPage(page)
    {
        // Port 0 lets the system pick a free port; Url() reads the chosen one back.
        listen(QHostAddress::LocalHost, 0);
    }

    QString Url(const QString& host, const QString& path) const
    {
        return QStringLiteral("https://%1:%2%3").arg(host).arg(serverPort()).arg(path);
    }

    // In order of arrival, with the query still attached.
    QList<QByteArray> Paths;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(FCertificate.Certificate);
        socket->setPrivateKey(FCertificate.Key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        // A closed socket frees itself; those still open go with the server, their parent.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    void ReadFrom(QSslSocket* socket)
    {
        QByteArray& buffer = FBuffers[socket];
        buffer += socket->readAll();
        // A head can arrive in several reads, so nothing is answered before its closing blank
        // line.
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        if (path != "/favicon.ico")
            Paths.append(path);
        // Ends the life of what `buffer` refers to, so it must not be used below; `path` is a
        // copy.
        FBuffers.remove(socket);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(FPage.size()) + "\r\nConnection: close\r\n\r\n" + FPage);
        socket->disconnectFromHost();
    }

    TSelfSignedCertificate FCertificate;
    QByteArray FPage;
    QHash<QSslSocket*, QByteArray> FBuffers;
};
