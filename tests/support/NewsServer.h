/*
 * Gives tests a live news service to talk to, along with the data and brand settings that go with
 * it. Constructing TNewsServer picks a port, starts PHP and waits until it accepts connections;
 * the test then writes publishers, news and bodies into the data folder and points a brand at
 * BaseUrl(). The folder and the process belong to the object and end with it. A failed start is
 * only recorded, so a test begins with QUILLON_REQUIRE_NEWS_SERVER.
 */
#pragma once

#include "brand/UBrandSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// The reference news service (server/ of this tree) under PHP's built-in web server on 127.0.0.1, reading
// a data folder that the test writes.
class TNewsServer
{
public:
    TNewsServer()
    {
        // WriteBody needs this subfolder, as QFile does not create missing folders.
        QDir(FData.path()).mkpath(QStringLiteral("bodies"));
        FPort = FreePort();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLON_NEWS_DATA"), FData.path());
        FProcess.setProcessEnvironment(environment);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(QStringLiteral("php"),
                       {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(FPort), QStringLiteral("-t"),
                        ServerFolder()});
        // waitForStarted only tells that the process runs; the port may open later, so a
        // connection is tried as well.
        FStarted = FProcess.waitForStarted(5000) && WaitUntilListening();
    }
    ~TNewsServer()
    {
        // The process is ended and waited for before the members go, so the data folder is removed
        // after PHP has stopped.
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    TNewsServer(const TNewsServer&) = delete;
    TNewsServer& operator=(const TNewsServer&) = delete;

    static bool PhpAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty(); }
    static QString ServerFolder()
    {
        return QDir::cleanPath(QStringLiteral(QUILLON_TEST_DATA_DIR "/../../server"));
    }

    bool Started() const { return FStarted; }
    // Both spellings are offered, so a test can use a base address with or without its final
    // slash.
    QString BaseUrl(bool trailingSlash = true) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(FPort) +
               (trailingSlash ? QStringLiteral("/") : QString());
    }
    QString DataFile(const QString& name) const { return FData.path() + QLatin1Char('/') + name; }

    void WriteData(const QString& name, const QByteArray& content) const
    {
        QFile file(DataFile(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }
    void RemoveData(const QString& name) const { QFile::remove(DataFile(name)); }
    // One publisher with one product; all tiers unless some are named.
    void WritePublisher(const QByteArray& publisherId, const QByteArray& productCode,
                        const QByteArray& tiers = {}) const
    {
        // Each call replaces the whole file, so the last publisher written is the one that counts.
        // PUB-7 with QUILL-1 gives "[PUB-7]" and "products = QUILL-1".
        QByteArray ini = "[" + publisherId + "]\nproducts = " + productCode + "\n";
        if (!tiers.isEmpty())
            ini += "tiers = " + tiers + "\n";
        WriteData(QStringLiteral("publishers.ini"), ini);
    }
    void WriteNews(const QByteArray& lines) const { WriteData(QStringLiteral("news.txt"), lines); }
    void WriteBody(int newsId, const QByteArray& body) const
    {
        WriteData(QStringLiteral("bodies/%1.html").arg(newsId), body);
    }

private:
    static quint16 FreePort()
    {
        QTcpServer probe;
        // Port 0 asks the system for a free port. The probe closes on return, leaving the number
        // for PHP to bind.
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    bool WaitUntilListening()
    {
        QElapsedTimer clock;
        clock.start();
        // Tries for about ten seconds, with a fresh socket each time and a short pause after a
        // refusal.
        while (clock.elapsed() < 10000) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, FPort);
            if (socket.waitForConnected(200))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    QTemporaryDir FData;
    QProcess FProcess;
    quint16 FPort = 0;
    bool FStarted = false;
};

// A macro, because QVERIFY2 must return from the test function itself. Missing PHP fails the test;
// it does not skip it.
#define QUILLON_REQUIRE_NEWS_SERVER(server)                                                                  \
    QVERIFY2(TNewsServer::PhpAvailable() && (server).Started(),                                              \
             "the reference news service did not start (it needs php from the Debian package php-cli)")

// The publisher and product the tests' news data knows.
inline constexpr auto Publisher = "PUB-7";
inline constexpr auto Product = "QUILL-1";

// A "Master" brand whose news comes from the given base URL.
inline TBrandSettings MasterBrand(const QString& baseUrl)
{
    // The codes match the constants above, so the test's publishers.ini must name the same pair.
    TBrandSettings brand;
    brand.BranderType = QStringLiteral("Master");
    brand.BranderCode = QString::fromLatin1(Product);
    brand.MasterPublID = QString::fromLatin1(Publisher);
    brand.MasterNewsBaseURL = baseUrl;
    return brand;
}

// An address on this machine where nothing listens.
inline QString DeadServerUrl()
{
    // The probe stops listening when the function returns, so the address it held has no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
}
