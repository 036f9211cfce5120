// The two programs as a user's desktop starts them: Quillon holds its folder's lock while it runs, and
// Updater, started as Quillon starts it, installs a signed update over loopback and starts the new version.

#include "news/UPublish.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "updater/UUpdater.h"

#include <QLockFile>
#include <QProcess>
#include <QTest>

namespace {

void CopyProgram(const QString& from, const QString& to)
{
    QFile::remove(to);
    QVERIFY(QFile::copy(from, to));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void WriteExecutable(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPrograms : public QObject
{
    Q_OBJECT

private slots:
    void quillonHoldsItsFolderWhileItRuns();
    void updaterInstallsASignedUpdateAndStartsIt();
};

void TestPrograms::quillonHoldsItsFolderWhileItRuns()
{
    TTempProgramDir dir;
    dir.Write("quillon.ini", "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n");
    CopyProgram(QStringLiteral(QUILLON_BIN), dir.File("Quillon"));
    QProcess quillon;
    quillon.start(dir.File("Quillon"), {});
    QVERIFY(quillon.waitForStarted());
    QLockFile lock(dir.File(QLatin1String(InstanceLockFileName)));
    lock.setStaleLockTime(0);
    QTRY_VERIFY_WITH_TIMEOUT(dir.Exists(QLatin1String(InstanceLockFileName)), 20000);
    QVERIFY(!lock.tryLock(200));
    quillon.kill();
    QVERIFY(quillon.waitForFinished());
    // A lock whose process is gone is free again.
    QVERIFY(lock.tryLock(2000));
}

void TestPrograms::updaterInstallsASignedUpdateAndStartsIt()
{
    TTempProgramDir program;
    QTemporaryDir publisher;
    QTemporaryDir update;
    const QString publicKey = WriteSigningKeyPair(publisher.path());
    program.Write("quillon.ini", "[Settings]\r\nUpdatePublicKey=" + publicKey.toLatin1() + "\r\n");
    program.Write("Projects.dat", "^user's own^\r\n");
    WriteExecutable(program.File("Quillon"), "#!/bin/sh\necho 2.0 > \"$(dirname \"$0\")/started.txt\"\n");
    CopyProgram(QStringLiteral(UPDATER_BIN), program.File("Updater"));

    WriteExecutable(update.filePath("Quillon"), "#!/bin/sh\necho 2.1 > \"$(dirname \"$0\")/started.txt\"\n");
    {
        QFile notes(update.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("what is new in 2.1");
    }
    SignUpdateFolder(update.path(), publisher.filePath("update-secret.key"), QStringLiteral("2.1"),
                     QStringLiteral("Quillon"));
    TTestHttpServer server;
    server.ServeFolder(update.path());

    QProcess updater;
    updater.start(program.File("Updater"), {server.Url("/"), QStringLiteral("2.0"), QStringLiteral("A")});
    QVERIFY(updater.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(updater.state() == QProcess::NotRunning, 60000);
    QCOMPARE(updater.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(program.File("started.txt")), QByteArray("2.1\n"), 10000);
    QCOMPARE(program.Read("notes.txt"), QByteArray("what is new in 2.1"));
    QCOMPARE(program.Read("Projects.dat"), QByteArray("^user's own^\r\n"));
}

QTEST_MAIN(TestPrograms)
#include "tst_programs.moc"
