/*
 * Checks how the program treats the user's own files on a real file system, looking at them with
 * lstat and strace instead of through the code under test. A test fills a temporary program
 * folder, puts a link, a pipe, a folder or a file with wide rights at a known name, and then calls
 * the load, save or open code. Those calls mostly take no path, so the temporary folder must exist
 * before them and outlive them. The last test runs the data tool as a process of its own and reads
 * the order of its system calls.
 */
#include "base/UDataDir.h"
#include "base/UErrors.h"
#include "base/USettings.h"
#include "news/UNews.h"
#include "records/USubmissions.h"
#include "store/UDataFiles.h"
#include "store/UStores.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// The user's own files in a real folder: links, pipes and folders at their names, the rights they get, and
// what reaches the disk when one is replaced.
namespace {

// These bytes stand for a file that has nothing to do with the program. If a link to it were
// written through, they would change, so the tests compare them after the calls.
const QByteArray Notes = "Call the bank on Monday.\n";

enum class TEntry
{
    LinkToNotes,
    // Such a link matters because opening it for writing would create the missing target; a plain
    // test for existence reports that nothing is there.
    LinkToNothing,
    Folder,
    Pipe
};

// Puts something other than a regular file at the name; a link points at the notes file beside it.
bool MakeEntry(const QString& path, TEntry entry, const QString& notes)
{
    // The system calls take bytes, so the name is converted with the encoding Qt uses for file
    // names.
    const QByteArray name = QFile::encodeName(path);
    switch (entry) {
    case TEntry::LinkToNotes:
        return ::symlink(QFile::encodeName(notes).constData(), name.constData()) == 0;
    case TEntry::LinkToNothing:
        return ::symlink(QFile::encodeName(notes + QStringLiteral(".gone")).constData(), name.constData()) ==
               0;
    case TEntry::Folder:
        return ::mkdir(name.constData(), 0755) == 0;
    case TEntry::Pipe:
        return ::mkfifo(name.constData(), 0644) == 0;
    }
    // Reached for a value outside the enumeration; the caller's QVERIFY then fails the test.
    return false;
}

// lstat describes the link itself and not what it points to, which is what lets a test see that a
// link is still a link. The result is 0 when nothing is at the name, and that matches no kind of
// entry.
mode_t EntryType(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// Gives the permission bits together with the set-id and sticky bits, so an unexpected special bit
// also fails a comparison. A missing file gives -1, which no real rights can equal.
int Rights(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Makes failures readable: rights of 0600 would otherwise print as 384.
QString Octal(int rights)
{
    return QString::number(rights, 8);
}

void LoadProjects()
{
    TDProjects projects;
    projects.LoadAll();
}

// Saves a fresh list without loading first, so an entry at the file's name has to be noticed by
// the save itself and not by an earlier load.
void SaveProjects()
{
    TDProjects projects;
    auto project = std::make_unique<TDProject>();
    project->ProjName = QStringLiteral("Bike Repairs");
    project->Email = QStringLiteral("ann@example.com");
    projects.Add(std::move(project));
    projects.SaveAll();
}

void LoadDirectories()
{
    TDDirectories directories;
    directories.LoadAll();
}

void SaveDirectories()
{
    TDDirectories directories;
    auto directory = std::make_unique<TDDirectory>();
    directory->Title = QStringLiteral("Curlie");
    directory->URL = QStringLiteral("http://curlie.example/");
    directories.Add(std::move(directory));
    directories.SaveAll();
}

// Runs the data tool, which replaces its target through the safe save, under strace; the system calls it
// made.
QStringList TracedToolWrite(const QString& source, const QString& target)
{
    QProcess strace;
    // LeakSanitizer cannot run under ptrace: a sanitizer build's tool would end in its error.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The option is added to the end of the inherited value, so settings from the surrounding
    // build stay in force.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    strace.setProcessEnvironment(environment);
    const QString log = target + QStringLiteral(".trace");
    // With -f the calls of child processes and threads are recorded as well, in one log in the
    // order they were seen. Its lines then begin with a process number, so the patterns used on
    // them are not tied to the start of a line.
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-f"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                  QStringLiteral("trace=openat,rename,renameat,renameat2,link,linkat,fsync,fdatasync,close"),
                  QStringLiteral(QUILLON_DATA_BIN), QStringLiteral("--pass-phrase"), QStringLiteral("p"),
                  QStringLiteral("encrypt"), source, target});
    // This also fails when strace could not be started. After the kill a second wait collects the
    // process, so that the QProcess is not destroyed while it still runs.
    if (!strace.waitForFinished(60000)) {
        strace.kill();
        strace.waitForFinished();
        return {};
    }
    QFile file(log);
    // strace passes on the exit code of the program it traced, so a failing tool ends here too.
    // The empty list is the sign of failure that the caller checks for.
    if (strace.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

class TestUserFiles : public QObject
{
    Q_OBJECT

private slots:
    // Under this mask a file created in the ordinary way gets 0644, as 0666 loses the write bits
    // of group and others. Rights of 0600 found later must therefore come from the program and not
    // from a strict mask in the user's shell.
    void initTestCase() { ::umask(022); }

    // Links and other entries at a user file's name ------------------------------------------------------

    void anythingButARegularFileIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<TEntry>("entry");
        const std::pair<const char*, TEntry> entries[] = {{"link to notes", TEntry::LinkToNotes},
                                                          {"link to nothing", TEntry::LinkToNothing},
                                                          {"folder", TEntry::Folder},
                                                          {"pipe", TEntry::Pipe}};
        // Two file names with four kinds of entry make eight rows, named for example
        // "Projects.dat, pipe" after the file and the entry.
        for (const char* name : {ProjectsFileName, DirectoriesFileName})
            for (const auto& [what, entry] : entries)
                QTest::addRow("%s, %s", name, what) << QString::fromLatin1(name) << entry;
    }
    // Both directions are tested on the same entry: loading must throw an error that names the
    // file and the reason, and saving must throw as well. A pipe is the harshest case, since a
    // plain open for reading would block until someone writes to it.
    void anythingButARegularFileIsReportedAndLeftAlone()
    {
        QFETCH(QString, name);
        QFETCH(TEntry, entry);
        TTempProgramDir dir;
        dir.Write(QStringLiteral("notes.txt"), Notes);
        QVERIFY(MakeEntry(dir.File(name), entry, dir.File(QStringLiteral("notes.txt"))));
        // Taken before the calls, so that the later comparison works for a link, a folder and a
        // pipe alike.
        const mode_t type = EntryType(dir.File(name));
        const bool projects = name == QLatin1String(ProjectsFileName);

        try {
            projects ? LoadProjects() : LoadDirectories();
            // Reached when loading did not throw. QFAIL returns from the test, so the save is not
            // tried after that.
            QFAIL("the entry was read as the user's file");
        } catch (const EFileError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(name), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("not a regular file")), e.what());
        }
        QVERIFY_THROWS_EXCEPTION(EFileError, projects ? SaveProjects() : SaveDirectories());

        QCOMPARE(dir.Read(QStringLiteral("notes.txt")), Notes);
        QCOMPARE(EntryType(dir.File(name)), type);
        // The file the empty link points to must not have come into being, which a save through
        // the link would have caused.
        QVERIFY(!QFile::exists(dir.File(QStringLiteral("notes.txt.gone"))));
    }

    // The last news id of an installed copy is the user's file too; a link there is never written through.
    void theLastNewsIdIsNeverWrittenThroughALink()
    {
        TTempProgramDir dir;
        dir.Write(QStringLiteral("notes.txt"), Notes);
        const QString path = dir.File(QLatin1String(LastNewsIdFileName));
        QVERIFY(MakeEntry(path, TEntry::LinkToNotes, dir.File(QStringLiteral("notes.txt"))));
        QVERIFY_THROWS_EXCEPTION(EFileError, WriteUserDataFile(path, "<%%LastNewsId%%>7<%%/LastNewsId%%>"));
        QByteArray plain;
        // Reading is refused as well as writing, so the text of an unrelated file cannot be taken
        // for a news id.
        QVERIFY_THROWS_EXCEPTION(EFileError, ReadUserDataFile(path, plain));
        QCOMPARE(dir.Read(QStringLiteral("notes.txt")), Notes);
        // The link must still be a link: replacing it by a regular file would spare the notes but
        // still lose the user's entry.
        QCOMPARE(EntryType(path), mode_t(S_IFLNK));
    }

    // SQLite keeps a write-ahead log and a shared memory file beside the database, under its name
    // with these endings. It opens them itself, so they need the same check as the database.
    void submissionRecordsBehindALinkAreNotOpened_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("database") << "";
        QTest::newRow("write-ahead log") << "-wal";
        QTest::newRow("shared memory") << "-shm";
    }
    void submissionRecordsBehindALinkAreNotOpened()
    {
        QFETCH(QString, suffix);
        TTempProgramDir dir;
        dir.Write(QStringLiteral("notes.txt"), Notes);
        // Just one of the three names is a link in a given row. For "-wal" and "-shm" no database
        // exists yet, so the refusal must come from looking at the companion's name.
        const QString path = dir.File(QLatin1String(SubmissionsFileName)) + suffix;
        QVERIFY(MakeEntry(path, TEntry::LinkToNotes, dir.File(QStringLiteral("notes.txt"))));

        TSubmissionRecords records(dir.Path());
        // Unlike the loaders, Open reports trouble as a text and does not throw; an empty text
        // means success.
        const QString error = records.Open();
        QVERIFY2(error.contains(QLatin1String("not a regular file")), qPrintable(error));
        QVERIFY(!records.IsOpen());
        QCOMPARE(dir.Read(QStringLiteral("notes.txt")), Notes);
        QCOMPARE(EntryType(path), mode_t(S_IFLNK));
    }

    // The window's state names the selected project: a link at its name is not written through.
    void theWindowStateIsNeverWrittenThroughALink()
    {
        TTempProgramDir dir;
        dir.Write(QStringLiteral("notes.txt"), Notes);
        QVERIFY(MakeEntry(dir.File(QStringLiteral("state.ini")), TEntry::LinkToNotes,
                          dir.File(QStringLiteral("notes.txt"))));
        // The empty result tells the caller that there is no file it may write the state to.
        // QSettings would open whatever name it is given, so the check has to come before it.
        QVERIFY(!WritableWindowStateFileName());
        QCOMPARE(dir.Read(QStringLiteral("notes.txt")), Notes);
        QCOMPARE(EntryType(dir.File(QStringLiteral("state.ini"))), mode_t(S_IFLNK));
    }

    // Rights ----------------------------------------------------------------------------------------------

    // A portable copy's folder keeps the rights its user gave it; the files in it are the user's alone, the
    // database's companions included.
    void theUsersFilesAreReadableByTheUserAlone()
    {
        TTempProgramDir dir;
        // Qt's flags use one hexadecimal digit each for owner, current user, group and others, so
        // 0x7755 means 0755 on disk. The resulting rights are read back below and used as the
        // expected value.
        QVERIFY(QFile::setPermissions(dir.Path(), QFileDevice::Permissions(0x7755)));
        const int folderRights = Rights(dir.Path());
        // This file exists beforehand and is made readable by all, so PrepareDataDir has to
        // tighten it. The others are created by the calls that follow.
        dir.Write(QLatin1String(LastNewsIdFileName), {});
        ::chmod(QFile::encodeName(dir.File(QLatin1String(LastNewsIdFileName))).constData(), 0644);
        PrepareDataDir();
        SaveProjects();
        SaveDirectories();
        // The records stay open until the end of the test on purpose: SQLite normally deletes the
        // log and the shared memory file when the last connection closes, and their rights could
        // then not be checked.
        TSubmissionRecords records(dir.Path());
        QVERIFY2(records.Open().isEmpty(), qPrintable(records.LastError()));
        // A real write makes sure that the companions exist; opening alone need not create them.
        QVERIFY2(records.SetStatus(QStringLiteral("Bike Repairs"),
                                   {QStringLiteral("Curlie"), QStringLiteral("http://curlie.example/")},
                                   TSubmissionStatus::Submitted),
                 qPrintable(records.LastError()));
        QSettings state(*WritableWindowStateFileName(), QSettings::IniFormat);
        state.setValue(QStringLiteral("DirectoryList/Project"), QStringLiteral("Bike Repairs"));
        // QSettings holds changes back, so sync forces the file onto the disk before its rights
        // are read.
        state.sync();

        const QString db = QLatin1String(SubmissionsFileName);
        for (const QString& name :
             QStringList{QLatin1String(ProjectsFileName), QLatin1String(DirectoriesFileName),
                         QLatin1String(LastNewsIdFileName), db, db + QStringLiteral("-wal"),
                         db + QStringLiteral("-shm"), QStringLiteral("state.ini")}) {
            QVERIFY2(dir.Exists(name), qPrintable(name));
            QVERIFY2(Rights(dir.File(name)) == 0600,
                     qPrintable(name + QStringLiteral(": ") + Octal(Rights(dir.File(name)))));
        }
        // Tightening the files must not spill over to the folder that holds them.
        QCOMPARE(Octal(Rights(dir.Path())), Octal(folderRights));
    }

    // Files an earlier version left readable by all become the user's alone at the next start and save.
    void filesOfEarlierVersionsAreMadePrivate()
    {
        TTempProgramDir dir;
        // The record needs no care beyond looking like an old file, as the test reads its rights
        // and not its contents.
        dir.Write(QLatin1String(ProjectsFileName), "^Bike Repairs^Ann^^^^^^^^^^^^^^^\r\n");
        dir.Write(QStringLiteral("state.ini"), "[DirectoryList]\nProject=Bike Repairs\n");
        for (const QString& name : QStringList{QLatin1String(ProjectsFileName), QStringLiteral("state.ini")})
            QVERIFY(::chmod(QFile::encodeName(dir.File(name)).constData(), 0644) == 0);
        PrepareDataDir();
        // Checked before any save, so it is the preparation at the start that must have changed
        // the rights.
        QCOMPARE(Octal(Rights(dir.File(QLatin1String(ProjectsFileName)))), Octal(0600));
        // The temporary QSettings object is destroyed at the end of the statement and writes its
        // change then. Replacing the file at that point must not bring the wide rights back.
        QSettings(*WritableWindowStateFileName(), QSettings::IniFormat)
            .setValue(QStringLiteral("Window/Geometry"), 1);
        QCOMPARE(Octal(Rights(dir.File(QStringLiteral("state.ini")))), Octal(0600));
    }

    // Durability -------------------------------------------------------------------------------------------

    // The new name is made durable by syncing the folder after the rename (or, for a new file, the link),
    // on a real write by the data tool.
    void theFolderIsSyncedAfterTheRename_data()
    {
        // The two rows take different ways to the final name: an existing file is replaced by a
        // rename, while a new one may be put in place by a link.
        QTest::addColumn<bool>("replacing");
        QTest::newRow("new file") << false;
        QTest::newRow("replacing a file") << true;
    }
    // A rename is safe against a crash once the folder holding the name has been synced. That
    // cannot be seen from the files afterwards, so the order of system calls is checked in a
    // trace.
    void theFolderIsSyncedAfterTheRename()
    {
        QFETCH(bool, replacing);
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is not installed");
        TTempProgramDir dir;
        dir.Write(QStringLiteral("list.txt"), "^Curlie^http://curlie.example/^^^^^^\r\n");
        const QString target = dir.File(QStringLiteral("Directories.dat"));
        if (replacing)
            dir.Write(QStringLiteral("Directories.dat"), "old");
        const QStringList calls = TracedToolWrite(dir.File(QStringLiteral("list.txt")), target);
        QVERIFY2(!calls.isEmpty(), "strace could not run the data tool");

        // The folder opened as a folder, the rename onto the target, then an fsync of the folder's
        // descriptor.
        const QRegularExpression folderOpen(
            QStringLiteral(R"(openat\(AT_FDCWD, "%1/?", [^)]*O_DIRECTORY[^)]*\) = (\d+))")
                .arg(QRegularExpression::escape(QDir::cleanPath(dir.Path()))));
        // Only a call that names the target and returned 0 counts, so a failed attempt followed by
        // another way is passed over.
        const QRegularExpression rename(QStringLiteral(R"((rename|renameat2?|linkat)\(.*"%1".*\)\s+= 0$)")
                                            .arg(QRegularExpression::escape(target)));
        // The first match is kept, and -1 stands for none.
        qsizetype renamed = -1;
        for (qsizetype i = 0; i < calls.size() && renamed < 0; ++i)
            if (rename.match(calls[i]).hasMatch())
                renamed = i;
        QVERIFY2(renamed >= 0, qPrintable(calls.join(QLatin1Char('\n'))));
        bool synced = false;
        // The search begins after the rename, as a sync before it would say nothing about the new
        // name. For example, an open that returns 7 must be followed by "fsync(7) = 0". Descriptor
        // numbers are used again after a close, so the inner loop looks only at lines after that
        // open. If it finds nothing, the next open of the folder is tried.
        for (qsizetype i = renamed + 1; i < calls.size() && !synced; ++i) {
            const QRegularExpressionMatch open = folderOpen.match(calls[i]);
            if (!open.hasMatch())
                continue;
            const QRegularExpression fsync(QStringLiteral(R"(fsync\(%1\)\s+= 0$)").arg(open.captured(1)));
            for (qsizetype j = i + 1; j < calls.size() && !synced; ++j)
                synced = fsync.match(calls[j]).hasMatch();
        }
        // On failure the calls from the rename onward are printed, which is the part where the
        // sync should have appeared.
        QVERIFY2(synced, qPrintable(calls.mid(renamed).join(QLatin1Char('\n'))));
    }
};

// Locks, files and settings need no window, so the test runs without a graphical session.
QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
