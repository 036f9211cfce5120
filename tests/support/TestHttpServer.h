#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMimeDatabase>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed routes, an optional folder of files, and a record
// of every request it saw. One request per connection ("Connection: close"). Besides plain answers it can
// misbehave: say nothing at all, stop midway and keep the connection open, or send without end.
class TTestHttpServer : public QObject
{
public:
    struct TResponse
    {
        int Status = 200;
        QByteArray Body;
        QByteArray ContentType = "text/html; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> Headers;
        int DelayMs = 0;          // wait before answering
        int DropAfterBytes = -1;  // close the connection after this many body bytes
        bool Silent = false;      // read the request, never answer, keep the connection open
        int StallAfterBytes = -1; // send the head and this many body bytes, then nothing, connection open
        bool Endless = false;     // no length, and Body repeated for as long as the client reads
        int TrickleEveryMs = 0;   // the body one byte at a time, one every this many ms (Endless: for ever)
    };
    struct TRequest
    {
        QByteArray Method;
        QByteArray Path;
        QMap<QByteArray, QByteArray> Headers; // names in lower case
        QByteArray Body;
    };
    using THandler = std::function<TResponse(const TRequest&)>;

    // Another loopback address (127.0.0.2) serves as another site.
    explicit TTestHttpServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
    {
        FServer.listen(address, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, this, &TTestHttpServer::Accept);
    }

    bool IsListening() const { return FServer.isListening(); }
    quint16 Port() const { return FServer.serverPort(); }
    QString Url(const QString& path = QStringLiteral("/")) const { return Origin() + path; }
    QString Origin() const
    {
        return QStringLiteral("http://%1:%2").arg(FServer.serverAddress().toString()).arg(Port());
    }
    void Route(const QByteArray& path, const TResponse& response)
    {
        FHandlers[path] = [response](const TRequest&) { return response; };
    }
    void Route(const QByteArray& path, THandler handler) { FHandlers[path] = std::move(handler); }
    void ServeFolder(const QString& folder) { FFolder = folder; }

    QList<TRequest> Requests;
    // Body bytes handed to the connections so far, and the connections still open.
    qint64 BodyBytesSent = 0;
    int OpenConnections() const { return FOpen; }

    static TResponse Page(const QByteArray& body, const QByteArray& type = "text/html; charset=utf-8")
    {
        TResponse r;
        r.Body = body;
        r.ContentType = type;
        return r;
    }
    static TResponse Redirect(const QByteArray& location)
    {
        TResponse r;
        r.Status = 302;
        r.Headers.append({"Location", location});
        return r;
    }

private:
    void Accept()
    {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            socket->setParent(this);
            ++FOpen;
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --FOpen;
                socket->deleteLater();
            });
        }
    }

    void ReadFrom(QTcpSocket* socket)
    {
        QByteArray& buffer = FBuffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        TRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.Body = buffer.mid(headerEnd + 4, length);
        FBuffers.remove(socket);
        Requests.append(request);
        const TResponse response = Answer(request);
        if (response.Silent)
            return;
        QPointer<QTcpSocket> guarded(socket);
        auto send = [this, guarded, response] {
            if (guarded)
                Send(guarded, response);
        };
        if (response.DelayMs > 0)
            QTimer::singleShot(response.DelayMs, this, send);
        else
            send();
    }

    TResponse Answer(const TRequest& request) const
    {
        const QByteArray path = request.Path.left(request.Path.indexOf('?') >= 0 ? request.Path.indexOf('?')
                                                                                 : request.Path.size());
        if (const auto it = FHandlers.constFind(path); it != FHandlers.constEnd())
            return (*it)(request);
        if (!FFolder.isEmpty() && !path.contains("..")) {
            QFile file(QDir(FFolder).filePath(QString::fromUtf8(path.mid(1))));
            if (file.open(QIODevice::ReadOnly)) {
                TResponse r;
                r.Body = file.readAll();
                r.ContentType = QMimeDatabase().mimeTypeForFile(file.fileName()).name().toUtf8();
                return r;
            }
        }
        TResponse notFound;
        notFound.Status = 404;
        notFound.Body = "not found";
        return notFound;
    }

    void Send(QTcpSocket* socket, const TResponse& response)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + " " +
                          (response.Status < 400 ? "OK" : "Error") + "\r\n";
        head += "Content-Type: " + response.ContentType + "\r\n";
        if (!response.Endless)
            head += "Content-Length: " + QByteArray::number(response.Body.size()) + "\r\n";
        for (const auto& [name, value] : response.Headers)
            head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (response.TrickleEveryMs > 0) {
            Trickle(socket, response);
            return;
        }
        if (response.Endless) {
            SendWithoutEnd(socket, response.Body.isEmpty() ? QByteArray(64 * 1024, 'x') : response.Body);
            return;
        }
        if (response.StallAfterBytes >= 0) {
            WriteBody(socket, response.Body.left(response.StallAfterBytes));
            return;
        }
        if (response.DropAfterBytes >= 0) {
            WriteBody(socket, response.Body.left(response.DropAfterBytes));
            socket->flush();
            socket->abort();
            return;
        }
        WriteBody(socket, response.Body);
        socket->disconnectFromHost();
    }

    void WriteBody(QTcpSocket* socket, const QByteArray& bytes)
    {
        socket->write(bytes);
        BodyBytesSent += bytes.size();
    }

    // A slow but never silent server: one byte at a time, until the body (or, endless, the client) ends.
    void Trickle(QTcpSocket* socket, const TResponse& response)
    {
        auto* timer = new QTimer(socket);
        QPointer<QTcpSocket> guarded(socket);
        QObject::connect(
            timer, &QTimer::timeout, socket, [this, guarded, timer, response, sent = qsizetype(0)]() mutable {
                if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    return;
                }
                const QByteArray body = response.Body.isEmpty() ? QByteArray("x") : response.Body;
                if (!response.Endless && sent >= body.size()) {
                    timer->stop();
                    guarded->disconnectFromHost();
                    return;
                }
                WriteBody(guarded, body.mid(sent % body.size(), 1));
                ++sent;
            });
        timer->start(response.TrickleEveryMs);
    }

    // Keeps a little queued and adds more as the client takes it, until the client goes away.
    void SendWithoutEnd(QTcpSocket* socket, const QByteArray& chunk)
    {
        QPointer<QTcpSocket> guarded(socket);
        auto pump = [this, guarded, chunk] {
            while (guarded && guarded->state() == QAbstractSocket::ConnectedState &&
                   guarded->bytesToWrite() < 4 * chunk.size())
                WriteBody(guarded, chunk);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, pump);
        pump();
    }

    QTcpServer FServer;
    QHash<QByteArray, THandler> FHandlers;
    QHash<QTcpSocket*, QByteArray> FBuffers;
    QString FFolder;
    int FOpen = 0;
};

// A port on 127.0.0.1 whose queue of waiting connections is full: a new connection is never completed, so
// a client stays in connecting.
class TFullListener
{
public:
    TFullListener()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(FListener, 0) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
        // Never accepted, this one fills the queue of a listener with no room for waiting connections.
        FFiller = ::socket(AF_INET, SOCK_STREAM, 0);
        if (FFiller >= 0 && ::connect(FFiller, reinterpret_cast<sockaddr*>(&address), length) != 0)
            FPort = 0;
    }
    ~TFullListener()
    {
        if (FFiller >= 0)
            ::close(FFiller);
        if (FListener >= 0)
            ::close(FListener);
    }
    TFullListener(const TFullListener&) = delete;
    TFullListener& operator=(const TFullListener&) = delete;

    bool IsListening() const { return FPort != 0; }
    QString Url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path);
    }

private:
    int FListener = -1;
    int FFiller = -1;
    quint16 FPort = 0;
};
