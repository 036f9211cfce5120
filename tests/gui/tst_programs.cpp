// The two programs as a user's desktop starts them: Quillon holds its folder's lock while it runs, refuses
// a second copy on the same folder, and saves its work when the session asks it to quit; Updater, started
// as Quillon starts it, installs a signed update over loopback and starts the new version.

#include "base/UDataDir.h"
#include "base/UFiles.h"
#include "news/UPublish.h"
#include "store/UDataFiles.h"
#include "store/UStores.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "support/TmpfsMount.h"
#include "updater/UUpdater.h"

#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <csignal>
#include <map>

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

// Every file of the folder with its content.
std::map<QString, QByteArray> FolderContent(const QString& path)
{
    std::map<QString, QByteArray> content;
    for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System))
        content[name] = ReadAll(path + QLatin1Char('/') + name);
    return content;
}

// Quillon as the tests start it: its password key in a folder of the test's own, and a save delay long
// enough that a change is still waiting in memory when the test acts.
void PrepareQuillon(QProcess& quillon, const QString& keyDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLON_KEY_DIR"), keyDir);
    // What the program keeps in the user's folders (window state, an installed copy's data) stays there too.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), keyDir + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), keyDir + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QUILLON_SAVE_DELAY_MS"), QStringLiteral("600000"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    quillon.setProcessEnvironment(environment);
}

// Copies Quillon into the program folder, starts it there as the tests start it (PrepareQuillon) and waits
// until it holds the folder's lock; false when it got no further.
[[nodiscard]] bool StartQuillonIn(QProcess& quillon, const TTempProgramDir& dir, const QString& keyDir)
{
    const QString program = dir.File(QStringLiteral("Quillon"));
    QFile::remove(program);
    if (!QFile::copy(QStringLiteral(QUILLON_BIN), program) ||
        !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    PrepareQuillon(quillon, keyDir);
    quillon.start(program, {});
    return quillon.waitForStarted() &&
           QTest::qWaitFor([&dir] { return dir.Exists(QLatin1String(InstanceLockFileName)); }, 20000);
}

// Whether the process has its own handler for the signal (Linux: the SigCgt mask of /proc/PID/status).
bool CatchesSignal(qint64 pid, int signalNumber)
{
    for (const QByteArray& line : ReadAll(QStringLiteral("/proc/%1/status").arg(pid)).split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask & (1ULL << (signalNumber - 1)));
    }
    return false;
}

const QByteArray QuietSettings = "[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n";

// Whether the process is stopped (Linux: the state field of /proc/PID/stat).
bool IsStopped(qint64 pid)
{
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end > 0 && stat.mid(end + 2, 1) == "T";
}

// The program folder's own files, without the programs, their settings (the portable marker among them) and
// what they leave while running.
std::map<QString, QByteArray> InstalledFiles(const QString& dir)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(dir).relativeFilePath(path);
        if (name != QLatin1String("Quillon") && name != QLatin1String("Updater") &&
            name != QLatin1String("quillon.ini") && name != QLatin1String(PortableMarkerFileName) &&
            name != QLatin1String(InstanceLockFileName) && name != QLatin1String("started.txt"))
            files[name] = ReadAll(path);
    }
    return files;
}

const std::map<QString, QByteArray> OldFiles{
    {"data.txt", "old data"}, {"lib/helper.txt", "old helper"}, {"Projects.dat", "^user's own^\r\n"}};
const std::map<QString, QByteArray> NewFiles{{"data.txt", QByteArray(300000, 'n')},
                                             {"docs/readme.txt", "added in 2.1"},
                                             {"lib/helper.txt", "new helper"},
                                             {"Projects.dat", "^user's own^\r\n"}};

} // namespace

class TestPrograms : public QObject
{
    Q_OBJECT

private slots:
    void quillonHoldsItsFolderWhileItRuns();
    void secondCopyOnTheSameFolderWritesNothing();
    void quitSignalsSaveTheWorkInMemory_data();
    void quitSignalsSaveTheWorkInMemory();
    void quitSignalDuringAStartupMessage();
    void readOnlyFolderWithAStaleLockStillStarts();
    void installedCopyKeepsTheUserFilesInTheDataFolder_data();
    void installedCopyKeepsTheUserFilesInTheDataFolder();
    void updaterInstallsASignedUpdateAndStartsIt();
    void aKilledInstallIsMadeWholeAtTheNextStart_data();
    void aKilledInstallIsMadeWholeAtTheNextStart();
};

void TestPrograms::quillonHoldsItsFolderWhileItRuns()
{
    TTempProgramDir dir;
    QTemporaryDir keys;
    dir.Write("quillon.ini", QuietSettings);
    QProcess quillon;
    QVERIFY(StartQuillonIn(quillon, dir, keys.path()));
    QLockFile lock(dir.File(QLatin1String(InstanceLockFileName)));
    lock.setStaleLockTime(0);
    QVERIFY(!lock.tryLock(200));
    quillon.kill();
    QVERIFY(quillon.waitForFinished());
    // A lock whose process is gone is free again.
    QVERIFY(lock.tryLock(2000));
}

void TestPrograms::secondCopyOnTheSameFolderWritesNothing()
{
    TTempProgramDir dir;
    QTemporaryDir keys;
    dir.Write("quillon.ini", QuietSettings);
    dir.Write("Projects.dat", "^Mine^Ann^\r\n");
    QProcess first;
    QVERIFY(StartQuillonIn(first, dir, keys.path()));
    // The first copy's start-up is over once its submission records exist and its folder stays as it is.
    QTRY_VERIFY_WITH_TIMEOUT(dir.Exists(QStringLiteral("Submissions.db")), 20000);
    auto before = FolderContent(dir.Path());
    for (int waited = 0, unchanged = 0; waited < 80 && unchanged < 4; ++waited) {
        QTest::qWait(250);
        const auto now = FolderContent(dir.Path());
        unchanged = now == before ? unchanged + 1 : 0;
        before = now;
    }

    QProcess second;
    PrepareQuillon(second, keys.path());
    second.start(dir.File("Quillon"), {});
    QVERIFY(second.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT(
        (said += second.readAllStandardError()).contains("Quillon is already running from this folder."),
        20000);
    // The message waits for the user; meanwhile nothing was written, and the first copy goes on.
    QCOMPARE(FolderContent(dir.Path()), before);
    ::kill(pid_t(second.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(FolderContent(dir.Path()), before);
    QCOMPARE(first.state(), QProcess::Running);
    QLockFile lock(dir.File(QLatin1String(InstanceLockFileName)));
    QVERIFY(!lock.tryLock(200));

    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 128 + SIGTERM);
    // Nothing changed, so nothing was rewritten.
    QCOMPARE(dir.Read("Projects.dat"), QByteArray("^Mine^Ann^\r\n"));
}

void TestPrograms::quitSignalsSaveTheWorkInMemory_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("saved");
    QTest::newRow("SIGTERM (shutdown, logout)") << int(SIGTERM) << true;
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << true;
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP) << true;
    // What the test would see without the handlers: the change dies with the process.
    QTest::newRow("SIGKILL, which nothing can catch") << int(SIGKILL) << false;
}

void TestPrograms::quitSignalsSaveTheWorkInMemory()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, saved);
    TTempProgramDir dir;
    QTemporaryDir keys;
    dir.Write("quillon.ini", QuietSettings);
    // The change: at start the clear-text password of an older file is sealed, to be saved after the
    // (here very long) save delay.
    const QByteArray older = "^Old^Ann^^^ann^clear-pw^^^^^^^^^^^\r\n^Second^Bo^^^^^^^^^^^^^^^\r\n";
    dir.Write("Projects.dat", older);
    // The project selected when the signal comes is the one the last run left selected.
    QDir().mkpath(keys.path() + QStringLiteral("/config/Quillon"));
    QFile remembered(keys.path() + QStringLiteral("/config/Quillon/state.ini"));
    QVERIFY(remembered.open(QIODevice::WriteOnly));
    remembered.write("[DirectoryList]\nProject=Second\n");
    remembered.close();
    QProcess quillon;
    QVERIFY(StartQuillonIn(quillon, dir, keys.path()));
    QTest::qWait(500);
    QCOMPARE(dir.Read("Projects.dat"), older);

    ::kill(pid_t(quillon.processId()), signalNumber);
    QVERIFY(quillon.waitForFinished(30000));
    if (!saved) {
        QCOMPARE(quillon.exitStatus(), QProcess::CrashExit);
        QCOMPARE(dir.Read("Projects.dat"), older);
        return;
    }
    QCOMPARE(quillon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quillon.exitCode(), 128 + signalNumber);
    // The window's state went with the stores: the next start selects the same project.
    const QSettings state(keys.path() + QStringLiteral("/config/Quillon/state.ini"), QSettings::IniFormat);
    QCOMPARE(state.value(QStringLiteral("DirectoryList/Project")).toString(), QStringLiteral("Second"));
    QVERIFY(state.contains(QStringLiteral("Window/Geometry")));
    // It names the user's project: readable by the user alone, though the last run left it open to all.
    QCOMPARE(QFileInfo(state.fileName()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    const QByteArray file = dir.Read("Projects.dat");
    QVERIFY2(!file.contains("clear-pw"), file.constData());
    QVERIFY2(file.contains("^ann^$QP2$"), file.constData());
    const QByteArray keyDirBefore = qgetenv("QUILLON_KEY_DIR");
    qputenv("QUILLON_KEY_DIR", QFile::encodeName(keys.path()));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    TDProjects reloaded;
    reloaded.LoadAll();
    qputenv("QUILLON_KEY_DIR", keyDirBefore);
    QCOMPARE(reloaded.Record(0).Password, QStringLiteral("clear-pw"));
}

void TestPrograms::quitSignalDuringAStartupMessage()
{
    TTempProgramDir dir;
    QTemporaryDir keys;
    dir.Write("quillon.ini", QuietSettings);
    // An unreadable Projects.dat: start-up stops at its message until the user answers.
    QVERIFY(QDir(dir.Path()).mkdir(QStringLiteral("Projects.dat")));
    QProcess quillon;
    QVERIFY(StartQuillonIn(quillon, dir, keys.path()));
    ::kill(pid_t(quillon.processId()), SIGTERM);
    QVERIFY(quillon.waitForFinished(30000));
    QCOMPARE(quillon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quillon.exitCode(), 128 + SIGTERM);
    QVERIFY(QFileInfo(dir.File("Projects.dat")).isDir());
}

void TestPrograms::readOnlyFolderWithAStaleLockStillStarts()
{
    QTemporaryDir mountPoint;
    const QString dir = mountPoint.path() + QLatin1Char('/');
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=64m"), QStringLiteral("tmpfs"), mountPoint.path()}) != 0)
        QSKIP("A tmpfs cannot be mounted here.");
    const auto unmount =
        qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint.path()}); });
    QTemporaryDir keys;
    {
        QFile settings(dir + QStringLiteral("quillon.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QuietSettings);
        QFile marker(dir + QLatin1String(PortableMarkerFileName));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    CopyProgram(QStringLiteral(QUILLON_BIN), dir + QStringLiteral("Quillon"));
    const QString lockFile = dir + QLatin1String(InstanceLockFileName);
    const auto run = [&](QProcess& quillon) {
        PrepareQuillon(quillon, keys.path());
        quillon.start(dir + QStringLiteral("Quillon"), {});
        QVERIFY(quillon.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(quillon.processId(), SIGTERM), 20000);
    };
    // A first run leaves the data files; a second one is killed and leaves its lock behind.
    for (const int signalNumber : {SIGTERM, SIGKILL}) {
        QProcess quillon;
        run(quillon);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile), 20000);
        ::kill(pid_t(quillon.processId()), signalNumber);
        QVERIFY(quillon.waitForFinished(30000));
    }
    QVERIFY(QFile::exists(dir + QLatin1String(ProjectsFileName)));
    QVERIFY(QFile::exists(lockFile));
    QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                               {QStringLiteral("-o"), QStringLiteral("remount,ro"), mountPoint.path()}),
             0);
    const auto before = FolderContent(dir);

    QProcess quillon;
    run(quillon);
    ::kill(pid_t(quillon.processId()), SIGTERM);
    QVERIFY(quillon.waitForFinished(30000));
    QCOMPARE(quillon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quillon.exitCode(), 128 + SIGTERM);
    QVERIFY(!quillon.readAllStandardError().contains("already running"));
    QCOMPARE(FolderContent(dir), before);
}

// An installed copy, holding a reseller's list and no projects: a program folder the user cannot write, or
// the bin/ of an install prefix the user can write (installed as root, or into a prefix of the user's own).
void TestPrograms::installedCopyKeepsTheUserFilesInTheDataFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only folder") << QString() << true;
    QTest::newRow("writable prefix's bin/") << QStringLiteral("bin/") << false;
}
void TestPrograms::installedCopyKeepsTheUserFilesInTheDataFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    TTmpfsMount disk(128 * 1024);
    if (!disk.Mounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + disk.Error()));
    const QString programDir = disk.Path() + folder;
    QVERIFY(QDir().mkpath(programDir));
    const auto programFile = [&programDir](const char* name) { return programDir + QLatin1String(name); };
    QTemporaryDir userData;
    QTemporaryDir keys;
    SetProgramDir(programDir);
    WriteFileAtomically(programFile("quillon.ini"), QuietSettings);
    ReloadProgramSettings();
    const QByteArray resellerList = "^Curlie^http://curlie.example/^Arts^Free^5^100^^\r\n";
    WriteDataFile(programFile("Directories.dat"), resellerList);
    CopyProgram(QStringLiteral(QUILLON_BIN), programFile("Quillon"));
    if (readOnly)
        QVERIFY(disk.MakeReadOnly());
    const auto shipped = FolderContent(programDir);

    QProcess quillon;
    PrepareQuillon(quillon, keys.path());
    QProcessEnvironment environment = quillon.processEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), userData.path());
    quillon.setProcessEnvironment(environment);
    quillon.start(programFile("Quillon"), {});
    QVERIFY(quillon.waitForStarted());
    const QString dataDir = userData.path() + QStringLiteral("/Quillon/");
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(quillon.processId(), SIGTERM), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dataDir + QLatin1String(InstanceLockFileName)), 20000);
    ::kill(pid_t(quillon.processId()), SIGTERM);
    QVERIFY(quillon.waitForFinished(30000));
    QCOMPARE(quillon.exitCode(), 128 + SIGTERM);

    QByteArray copied;
    QCOMPARE(ReadDataFile(dataDir + QLatin1String(DirectoriesFileName), copied), TDecryptStatus::Ok);
    QCOMPARE(copied, resellerList);
    QVERIFY(QFile::exists(dataDir + QLatin1String(ProjectsFileName)));
    QVERIFY(!QFile::exists(dataDir + QLatin1String(InstanceLockFileName)));
    QVERIFY(FolderContent(programDir) == shipped);
    SetProgramDir({});
    ReloadProgramSettings();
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

// The Updater is stopped at a step of its install (QUILLON_UPDATER_STOP_AT) and killed there with SIGKILL;
// the next start of the Updater or of Quillon finishes the install, or undoes it when a new file is lost,
// before anything else, and says so.
void TestPrograms::aKilledInstallIsMadeWholeAtTheNextStart_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("nextStart");
    QTest::addColumn<bool>("loseAStagedFile");
    // Steps: 1 journal written; 2 old data.txt moved aside, 3 new one in; 4 docs/readme.txt in; 5 old
    // helper aside, 6 new one in; 7 backup removed, journal still there.
    for (int step = 1; step <= 7; ++step)
        QTest::addRow("Updater, step %d", step) << step << "Updater" << false;
    for (int step : {1, 3, 6})
        QTest::addRow("Quillon, step %d", step) << step << "Quillon" << false;
    QTest::newRow("Updater, step 3, a staged file lost") << 3 << "Updater" << true;
    QTest::newRow("Quillon, step 5, a staged file lost") << 5 << "Quillon" << true;
}

void TestPrograms::aKilledInstallIsMadeWholeAtTheNextStart()
{
    QFETCH(int, step);
    QFETCH(QString, nextStart);
    QFETCH(bool, loseAStagedFile);
    TTempProgramDir program;
    QTemporaryDir keys;
    QTemporaryDir publisher;
    QTemporaryDir update;
    const QString publicKey = WriteSigningKeyPair(publisher.path());
    program.Write("quillon.ini", QuietSettings + "UpdatePublicKey=" + publicKey.toLatin1() + "\r\n");
    for (const auto& [name, content] : OldFiles) {
        QDir().mkpath(QFileInfo(program.File(name)).path());
        program.Write(name, content);
    }
    WriteExecutable(program.File("Quillon"), "#!/bin/sh\necho 2.0 > \"$(dirname \"$0\")/started.txt\"\n");
    CopyProgram(QStringLiteral(UPDATER_BIN), program.File("Updater"));
    for (const auto& [name, content] : NewFiles) {
        if (name == QLatin1String("Projects.dat"))
            continue;
        QDir().mkpath(QFileInfo(update.filePath(name)).path());
        QFile file(update.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    SignUpdateFolder(update.path(), publisher.filePath("update-secret.key"), QStringLiteral("2.1"),
                     QStringLiteral("Quillon"));
    TTestHttpServer server;
    server.ServeFolder(update.path());

    QProcess updater;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLON_UPDATER_STOP_AT"), QString::number(step));
    updater.setProcessEnvironment(environment);
    updater.start(program.File("Updater"), {server.Url("/"), QStringLiteral("2.0"), QStringLiteral("A")});
    QVERIFY(updater.waitForStarted());
    const auto ended = qScopeGuard([&updater] {
        updater.kill();
        updater.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(IsStopped(updater.processId()) || updater.state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(updater.state() == QProcess::Running, "the install ended before the step");
    ::kill(pid_t(updater.processId()), SIGKILL);
    QVERIFY(updater.waitForFinished(30000));
    QCOMPARE(updater.exitStatus(), QProcess::CrashExit);
    QVERIFY(program.Exists(".update-journal"));
    if (loseAStagedFile)
        QVERIFY(QFile::remove(program.File(".update-staging/lib/helper.txt")));

    // The next start: the Updater offered nothing newer (it then reports that and waits for an answer), or
    // Quillon itself (it reports what it did before its window and waits for an answer).
    QProcess next;
    if (nextStart == QLatin1String("Quillon")) {
        QVERIFY(StartQuillonIn(next, program, keys.path()));
    } else {
        next.start(program.File("Updater"), {server.Url("/"), QStringLiteral("2.1"), QStringLiteral("A")});
        QVERIFY(next.waitForStarted());
    }
    const auto nextEnded = qScopeGuard([&next] {
        next.kill();
        next.waitForFinished();
    });
    QByteArray said;
    const QByteArray expected = loseAStagedFile ? "could not be finished and was undone" : "was finished";
    QTRY_VERIFY_WITH_TIMEOUT((said += next.readAllStandardError()).contains(expected), 60000);
    QCOMPARE(InstalledFiles(program.Path()), loseAStagedFile ? OldFiles : NewFiles);
    for (const char* name : {".update-journal", ".update-staging", ".update-backup"})
        QVERIFY2(!QFileInfo::exists(program.File(name)), name);
}

QTEST_MAIN(TestPrograms)
#include "tst_programs.moc"
