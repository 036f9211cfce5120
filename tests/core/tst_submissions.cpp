/*
 * Exercises the records of submissions kept in an SQLite file, from its creation to the report
 * made from it. Each test gets an empty folder, opens TSubmissionRecords on it and reads back what
 * its calls changed, while a connection of the test's own looks into the tables or brings the file
 * into a state that Open must cope with. A record is found by project name, directory title and
 * directory address together, and its history of sendings follows it through renames, deletion and
 * restoring. Open answers with an empty string when there is nothing to report and with a message
 * otherwise.
 */
#include "support/PythonCsv.h"
#include "support/TestSupport.h"

#include "records/UDirectoryChecks.h"
#include "records/USubmissionReport.h"
#include "records/USubmissions.h"
#include "store/UStores.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(TSendingOutcome)
Q_DECLARE_METATYPE(TSubmissionStatus)

namespace {

const TSubmissionDirectory Alpha{QStringLiteral("Alpha Links"),
                                 QStringLiteral("http://alpha.example/submit.php")};
// The same title at another address: a list brought in from elsewhere may hold both.
const TSubmissionDirectory AlphaElsewhere{QStringLiteral("Alpha Links"),
                                          QStringLiteral("http://alpha2.example/")};
// Both kinds of quotes, a semicolon and an SQL comment sign: a statement pasted together from such
// text would break or do something else.
const TSubmissionDirectory Quoted{QStringLiteral("O'Brien\"s; DROP TABLE Submission; --"),
                                  QStringLiteral("http://q.example/?a='1'")};
// Letters beyond ASCII, and an emoji that takes two UTF-16 units in a QString, have to come back
// from the database and still match as a key.
const TSubmissionDirectory Unicode{QStringLiteral("Grüße 日本 🙂"),
                                   QStringLiteral("http://bücher.example/")};

// The 250 milliseconds show whether fractions of a second are kept. March1 lies before March2, so
// a test can tell from a stored time which call set it.
const QDateTime March1 = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 15, 250), Qt::UTC);
const QDateTime March2 = QDateTime(QDate(2024, 3, 2), QTime(18, 0), Qt::UTC);

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Hidden files are included, so a side file left next to the database shows up. Sorting by name
// makes two listings comparable.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A connection of the test's own, to look into a database or to hold it locked.
class TTestConnection
{
public:
    explicit TTestConnection(const QString& path)
    {
        static int counter = 0;
        // Qt replaces a connection when its name is added again, so two connections alive at once
        // need different names.
        FName = QStringLiteral("test-connection-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(path);
        db.open();
    }
    ~TTestConnection()
    {
        // The false keeps Qt from opening the connection again just to close it. The temporary
        // QSqlDatabase is gone at the end of this statement, as it has to be: removeDatabase must
        // not meet a handle still in use.
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    // A copy would hold the same name and remove the connection while the other object still uses
    // it.
    TTestConnection(const TTestConnection&) = delete;
    TTestConnection& operator=(const TTestConnection&) = delete;

    // Gives the first column of the first row, or an invalid QVariant when the statement fails or
    // finds no row; toInt then reads 0. The query ends with the call, so no read lock stays on the
    // file.
    QVariant Value(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database(FName, false));
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }
    // The connection stays open after the call, so a transaction begun here, and its lock, last
    // until a later statement or the destructor.
    bool Exec(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database(FName, false));
        return query.exec(sql);
    }

private:
    QString FName;
};

// A small tmpfs that can be made read-only; root writes through permission bits, not through a read-only
// mount.
class TTmpfsMount
{
public:
    explicit TTmpfsMount(const QString& dir) : FDir(dir)
    {
        // The mount point has to exist before mount is called. Without the right to mount,
        // FMounted stays false and the test using it is skipped.
        QDir().mkpath(dir);
        FMounted = Run({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=1m"), QStringLiteral("tmpfs"), dir});
    }
    ~TTmpfsMount()
    {
        // Unmounts only what was mounted here. This has to happen before the temporary folder is
        // deleted, since files on a read-only mount cannot be removed.
        if (FMounted)
            QProcess::execute(QStringLiteral("umount"), {FDir});
    }
    TTmpfsMount(const TTmpfsMount&) = delete;
    TTmpfsMount& operator=(const TTmpfsMount&) = delete;

    bool Mounted() const { return FMounted; }
    bool MakeReadOnly() { return Run({QStringLiteral("-o"), QStringLiteral("remount,ro"), FDir}); }

private:
    QString FDir;
    bool FMounted = false;

    static bool Run(const QStringList& arguments)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"), arguments);
        // waitForFinished is false when the program did not start as well as when ten seconds
        // pass. The exit code means something only after a normal exit, so that is asked first.
        return mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
               mount.exitCode() == 0;
    }
};

// The ways a file can be unusable for Open; unusableFileLeftAsItWas builds each one in its switch.
enum class TBadFile
{
    RandomBytes,
    OtherProgramsDatabase,
    OtherProgramsVersionedDatabase,
    DamagedPages,
    HeldByAnotherProgram
};

} // namespace

class TestSubmissions : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;

    // Folder and DbPath hold only between init and cleanup, while FDir is set.
    QString Folder() const { return FDir->path(); }
    QString DbPath() const { return FDir->filePath(QLatin1String(SubmissionsFileName)); }

    // A database of this program with one record, closed again.
    void MakeDatabaseWithOneRecord(const QString& folder)
    {
        // The object ends with the helper and lets go of the file, so a caller can then read its
        // bytes or lock it. A failed check in here leaves only the helper: the test is marked as
        // failed, but its next lines still run.
        TSubmissionRecords records(folder);
        QCOMPARE(records.Open(), QString());
        QVERIFY(records.SetRecord(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Submitted, {}, March1));
    }

    // Checks that the object says "nothing recorded" and refuses changes without touching the file.
    void CheckWorksWithoutRecords(TSubmissionRecords& records)
    {
        // Reads answer with defaults, as for a directory never submitted to, while changes return
        // false and leave a reason in LastError. A caller can thus go on without a database and
        // need not guard every read.
        QVERIFY(!records.IsOpen());
        QCOMPARE(records.Record(QStringLiteral("Shop"), Alpha).Status, TSubmissionStatus::NotSubmitted);
        QVERIFY(!records.Record(QStringLiteral("Shop"), Alpha).Changed.isValid());
        QVERIFY(records.ProjectRecords(QStringLiteral("Shop")).isEmpty());
        QCOMPARE(records.SubmittedCount(QStringLiteral("Shop")), 0);
        QVERIFY(!records.SetStatus(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Approved));
        QVERIFY(!records.LastError().isEmpty());
        QVERIFY(!records.RenameProject(QStringLiteral("Shop"), QStringLiteral("Store")));
        QVERIFY(!records.DeleteDirectory(Alpha));
    }

private slots:
    // Runs before each test and each data row, so no row finds a file left by the one before.
    void init() { FDir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { FDir.reset(); }

    void missingDatabaseIsCreated();
    void recordsKeptAcrossReopen();
    void statusAndNoteChangeApart();
    void keysKeepProjectsAndDirectoriesApart();
    void renamesAndDeletionsFollow();
    void twoObjectsShareOneFile();
    void unusableFileLeftAsItWas_data();
    void unusableFileLeftAsItWas();
    void aCheckStartedBesideAnswersAsOpenWould();
    void readOnlyFolder();
    void checksKeptBesideTheRecords();
    void laterVersionIsOnlyRead();
    void upgradeCopiesTheFileAsideFirst();
    void sendingsJoinTheHistoryAndNeverLowerAStatus_data();
    void sendingsJoinTheHistoryAndNeverLowerAStatus();
    void aSendingTakenBackLeavesTheRecordAsItWas_data();
    void aSendingTakenBackLeavesTheRecordAsItWas();
    void statusTimesAndListingAddress();
    void deletedRecordsComeBackWhole();
    void reportOfEveryDirectoryReadByPython();
    void reportFileNames_data();
    void reportFileNames();
};

void TestSubmissions::missingDatabaseIsCreated()
{
    // The folder is given with a slash at its end here and without one elsewhere; both have to
    // lead to the same path.
    TSubmissionRecords records(Folder() + QLatin1Char('/'));
    QCOMPARE(records.FilePath(), DbPath());
    QCOMPARE(records.Open(), QString());
    QVERIFY(records.IsOpen());
    QVERIFY(QFile::exists(DbPath()));
    QVERIFY(records.ProjectRecords(QStringLiteral("Shop")).isEmpty());
    QCOMPARE(records.SubmittedCount(QStringLiteral("Shop")), 0);

    // Looks in while the records are still open. The journal mode is read through a foreign
    // connection because WAL, unlike most SQLite modes, is kept in the file itself.
    TTestConnection look(DbPath());
    QCOMPARE(look.Value(QStringLiteral("PRAGMA user_version")).toInt(), 4);
    QCOMPARE(look.Value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

void TestSubmissions::recordsKeptAcrossReopen()
{
    const QString project = QStringLiteral("Shop's \"best\"");
    {
        TSubmissionRecords records(Folder());
        QCOMPARE(records.Open(), QString());
        QVERIFY(
            records.SetRecord(project, Alpha, TSubmissionStatus::Submitted, QStringLiteral("sent"), March1));
        QVERIFY(records.SetRecord(project, Quoted, TSubmissionStatus::Rejected, QStringLiteral("a\r\nb"),
                                  March2));
        QVERIFY(records.SetRecord(project, Unicode, TSubmissionStatus::Skipped, QStringLiteral("ü, \"x\""),
                                  March2));
    }
    {
        TTestConnection look(DbPath());
        // Status 1 is Submitted, which only the record for Alpha has. The time is stored as UTC
        // text with milliseconds, so .250 survives.
        QCOMPARE(look.Value(QStringLiteral("SELECT Changed FROM Submission WHERE Status = 1")).toString(),
                 QStringLiteral("2024-03-01T09:30:15.250Z"));
    }
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    const TSubmissionRecord alpha = records.Record(project, Alpha);
    QCOMPARE(alpha.Project, project);
    QCOMPARE(alpha.Directory, Alpha);
    QCOMPARE(alpha.Status, TSubmissionStatus::Submitted);
    QCOMPARE(alpha.Changed, March1);
    // Two QDateTime values are equal when they mean the same instant, so the comparison above
    // would pass for local time too; UTC needs a check of its own.
    QCOMPARE(alpha.Changed.timeSpec(), Qt::UTC);
    QCOMPARE(alpha.Note, QStringLiteral("sent"));
    QCOMPARE(records.Record(project, Quoted).Note, QStringLiteral("a\r\nb"));
    QCOMPARE(records.Record(project, Unicode).Status, TSubmissionStatus::Skipped);

    const QList<TSubmissionRecord> all = records.ProjectRecords(project);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).Directory, Alpha); // ordered by title
    QCOMPARE(all.at(1).Directory, Unicode);
    QCOMPARE(all.at(2).Directory, Quoted);
    QCOMPARE(records.SubmittedCount(project), 2);

    // Without a time given, the change is stamped now.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    QVERIFY(records.SetStatus(project, Alpha, TSubmissionStatus::Approved));
    const QDateTime stamped = records.Record(project, Alpha).Changed;
    // The time is only known to lie between the two readings of the clock around the call; the
    // lower one is set back a millisecond to leave room for rounding.
    QVERIFY(stamped >= before && stamped <= QDateTime::currentDateTimeUtc());
}

void TestSubmissions::statusAndNoteChangeApart()
{
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    const QString shop = QStringLiteral("Shop");
    QVERIFY(records.SetRecord(shop, Alpha, TSubmissionStatus::Submitted, QStringLiteral("first"), March1));
    QVERIFY(records.SetStatus(shop, Alpha, TSubmissionStatus::Approved, March2));
    // SetStatus leaves the note alone, just as SetNote below leaves the status alone. Each writes
    // its own part of the record.
    QCOMPARE(records.Record(shop, Alpha).Note, QStringLiteral("first"));
    QCOMPARE(records.Record(shop, Alpha).Changed, March2);
    QVERIFY(records.SetNote(shop, Alpha, QStringLiteral("second"), March1));
    QCOMPARE(records.Record(shop, Alpha).Status, TSubmissionStatus::Approved);
    QCOMPARE(records.Record(shop, Alpha).Note, QStringLiteral("second"));

    // A note alone is kept as a record; Not submitted without a note is no record at all.
    QVERIFY(records.SetStatus(shop, Alpha, TSubmissionStatus::NotSubmitted, March2));
    QCOMPARE(records.ProjectRecords(shop).size(), 1);
    QCOMPARE(records.SubmittedCount(shop), 0);
    QVERIFY(records.SetNote(shop, Alpha, QString()));
    QVERIFY(records.ProjectRecords(shop).isEmpty());
    // With the note gone as well, the row is removed, and Record is back to its defaults with no
    // valid time.
    QVERIFY(!records.Record(shop, Alpha).Changed.isValid());
    QVERIFY(records.SetNote(shop, Quoted, QStringLiteral("call back"), March1));
    QCOMPARE(records.Record(shop, Quoted).Status, TSubmissionStatus::NotSubmitted);
    QCOMPARE(records.Record(shop, Quoted).Note, QStringLiteral("call back"));

    QVERIFY(records.SetStatuses(shop, {Alpha, AlphaElsewhere, Unicode}, TSubmissionStatus::Skipped, March2));
    // Three from the one call and the earlier one for Quoted, which was not in the list and keeps
    // its status.
    QCOMPARE(records.ProjectRecords(shop).size(), 4);
    for (const TSubmissionDirectory& d : {Alpha, AlphaElsewhere, Unicode})
        QCOMPARE(records.Record(shop, d).Status, TSubmissionStatus::Skipped);
    QCOMPARE(records.Record(shop, Quoted).Status, TSubmissionStatus::NotSubmitted);
}

void TestSubmissions::keysKeepProjectsAndDirectoriesApart()
{
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    const QString shop = QStringLiteral("Shop");
    const QString blog = QStringLiteral("Blog");
    // Each part of the key differs once while the others stay equal: the address between Alpha and
    // AlphaElsewhere, the project between the two records for Alpha.
    QVERIFY(records.SetStatus(shop, Alpha, TSubmissionStatus::Submitted));
    QVERIFY(records.SetStatus(shop, AlphaElsewhere, TSubmissionStatus::Approved));
    QVERIFY(records.SetStatus(shop, Quoted, TSubmissionStatus::Rejected));
    QVERIFY(records.SetStatus(shop, Unicode, TSubmissionStatus::Skipped));
    QVERIFY(records.SetStatus(blog, Alpha, TSubmissionStatus::Rejected));

    QCOMPARE(records.Record(shop, Alpha).Status, TSubmissionStatus::Submitted);
    QCOMPARE(records.Record(shop, AlphaElsewhere).Status, TSubmissionStatus::Approved);
    QCOMPARE(records.Record(blog, Alpha).Status, TSubmissionStatus::Rejected);
    QCOMPARE(records.Record(blog, AlphaElsewhere).Status, TSubmissionStatus::NotSubmitted);
    // Project names are compared with their case here, so SHOP has no record of its own and does
    // not find the one of Shop.
    QCOMPARE(records.Record(QStringLiteral("SHOP"), Alpha).Status, TSubmissionStatus::NotSubmitted);
    // Sent means sent, whatever answer came: Submitted, Approved and Rejected count; Skipped does not.
    QCOMPARE(records.SubmittedCount(shop), 3);
    QCOMPARE(records.SubmittedCount(blog), 1);
}

void TestSubmissions::renamesAndDeletionsFollow()
{
    const QString shop = QStringLiteral("Shop");
    const QString store = QStringLiteral("Store");
    const QString blog = QStringLiteral("Blog");
    const TSubmissionDirectory alphaMoved{QStringLiteral("Alpha Links Pro"),
                                          QStringLiteral("https://alpha.example/")};
    {
        TSubmissionRecords records(Folder());
        QCOMPARE(records.Open(), QString());
        // The first sending makes the record and sets it to Submitted, hence Recorded.
        QCOMPARE(records.RecordSending(shop, Alpha, {QStringLiteral("Shop title"), {}, {}}, March1),
                 TSendingOutcome::Recorded);
        QVERIFY(records.SetNote(shop, Alpha, QStringLiteral("shop note")));
        QVERIFY(records.SetStatus(shop, Unicode, TSubmissionStatus::Approved, March1));
        // The record is already Approved, so this sending only joins its history.
        QCOMPARE(records.RecordSending(shop, Unicode, {}, March2), TSendingOutcome::AddedToHistory);
        QCOMPARE(records.RecordSending(blog, Alpha, {}, March2), TSendingOutcome::Recorded);
        QVERIFY(records.SetStatus(blog, Alpha, TSubmissionStatus::Rejected, March1));
        QVERIFY(records.SetStatus(blog, AlphaElsewhere, TSubmissionStatus::Submitted, March1));
        // Left over from a project deleted while the records could not be opened.
        QVERIFY(records.SetStatus(store, alphaMoved, TSubmissionStatus::Skipped, March2));

        QVERIFY(records.RenameProject(shop, store));
        QVERIFY(records.ProjectRecords(shop).isEmpty());
        // Two records came over from Shop, and the stale one under the new name is the third.
        QCOMPARE(records.ProjectRecords(store).size(), 3);

        // Works across projects: the records of Store and Blog for Alpha both move to the new
        // title and address. In Store that key is already taken by the stale Skipped record, which
        // has to give way. AlphaElsewhere shares only the title and stays where it is.
        QVERIFY(records.ChangeDirectory(Alpha, alphaMoved));
        const TSubmissionRecord moved = records.Record(store, alphaMoved);
        QCOMPARE(moved.Status, TSubmissionStatus::Submitted); // the renamed record replaced the stale one
        QCOMPARE(moved.Note, QStringLiteral("shop note"));
        QCOMPARE(records.Record(blog, alphaMoved).Status, TSubmissionStatus::Rejected);
        QCOMPARE(records.Record(blog, Alpha).Status, TSubmissionStatus::NotSubmitted);
        QCOMPARE(records.Record(blog, AlphaElsewhere).Status, TSubmissionStatus::Submitted);

        QVERIFY(records.DeleteDirectory(Unicode));
        QVERIFY(records.DeleteProject(blog));
        // A rename to the same name has to change nothing. Clearing the target name first, as an
        // overwriting rename may do, would delete the very records it is to move.
        QVERIFY(records.RenameProject(store, store));
    }
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    QVERIFY(records.ProjectRecords(blog).isEmpty());
    QVERIFY(records.ProjectRecords(shop).isEmpty());
    const QList<TSubmissionRecord> kept = records.ProjectRecords(store);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.at(0).Directory, alphaMoved);
    QCOMPARE(kept.at(0).Status, TSubmissionStatus::Submitted);
    // Still the time of the sending: the note, the rename and the new address are no changes of
    // status.
    QCOMPARE(kept.at(0).Changed, March1);
    // The history went with its record, and nothing of the deleted ones is left.
    QCOMPARE(records.Record(store, alphaMoved).Sendings,
             (QList<TSubmissionSending>{{March1, {QStringLiteral("Shop title"), {}, {}}}}));
    TTestConnection look(DbPath());
    // Other sendings were recorded above for Unicode and for Blog. A count of one shows that their
    // rows went with the records and were not left without an owner.
    QCOMPARE(look.Value(QStringLiteral("SELECT count(*) FROM Sending")).toInt(), 1);
}

void TestSubmissions::twoObjectsShareOneFile()
{
    TSubmissionRecords first(Folder());
    TSubmissionRecords second(Folder());
    QCOMPARE(first.Open(), QString());
    QCOMPARE(second.Open(), QString());
    QVERIFY(first.SetStatus(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Submitted));
    // The second object was opened before this change and still sees it, so a read must go to the
    // file and not to a copy taken by Open.
    QCOMPARE(second.Record(QStringLiteral("Shop"), Alpha).Status, TSubmissionStatus::Submitted);
    QVERIFY(second.SetNote(QStringLiteral("Shop"), Alpha, QStringLiteral("seen")));
    // Closing one object must not take the file away from the other.
    first.Close();
    QCOMPARE(second.Record(QStringLiteral("Shop"), Alpha).Note, QStringLiteral("seen"));
}

void TestSubmissions::unusableFileLeftAsItWas_data()
{
    QTest::addColumn<TBadFile>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("random bytes") << TBadFile::RandomBytes << "it is not a database Quillon can read";
    QTest::newRow("another program's database")
        << TBadFile::OtherProgramsDatabase << "it is a database of another program.";
    QTest::newRow("another program's database with a version")
        << TBadFile::OtherProgramsVersionedDatabase << "it is a database of another program.";
    // The text is cut before the page number, so the row does not depend on which page is
    // reported.
    QTest::newRow("damaged pages") << TBadFile::DamagedPages << "it is damaged (On tree page";
    QTest::newRow("held by another program") << TBadFile::HeldByAnotherProgram << "locked";
}

void TestSubmissions::unusableFileLeftAsItWas()
{
    QFETCH(TBadFile, kind);
    // Declared outside the switch so that the lock is held through Open and the comparisons at the
    // end. The connections made inside the cases close with their block.
    std::unique_ptr<TTestConnection> holder;
    switch (kind) {
    case TBadFile::RandomBytes: {
        QByteArray noise(8192, '\0');
        for (char& byte : noise)
            byte = char(QRandomGenerator::global()->bounded(256));
        QFile file(DbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(noise);
        break;
    }
    case TBadFile::OtherProgramsDatabase: {
        TTestConnection other(DbPath());
        // This file carries no version number, while the next case brings one that does: neither
        // the lack nor the presence of a version makes the file this program's own.
        QVERIFY(other.Exec(QStringLiteral("CREATE TABLE Accounts (Name TEXT)")));
        break;
    }
    case TBadFile::OtherProgramsVersionedDatabase:
        QVERIFY(QFile::copy(TestDataPath(QStringLiteral("records/foreign-versioned.db")), DbPath()));
        break;
    case TBadFile::DamagedPages:
        QVERIFY(QFile::copy(TestDataPath(QStringLiteral("records/damaged.db")), DbPath()));
        break;
    case TBadFile::HeldByAnotherProgram:
        MakeDatabaseWithOneRecord(Folder());
        holder = std::make_unique<TTestConnection>(DbPath());
        // In WAL mode BEGIN EXCLUSIVE alone keeps other writers out but still lets them read. The
        // exclusive locking mode, set before the file is first touched, shuts readers out too.
        QVERIFY(holder->Exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        QVERIFY(holder->Exec(QStringLiteral("BEGIN EXCLUSIVE")));
        break;
    }
    // Taken once the bad file is in place and before Open sees it, so whatever Open adds, repairs
    // or renames shows as a difference.
    const QStringList entries = FolderEntries(Folder());
    const QByteArray bytes = FileBytes(DbPath());

    TSubmissionRecords records(Folder());
    const QString error = records.Open();
    QVERIFY(!error.isEmpty());
    QCOMPARE(records.LastError(), error);
    // The message has to name the file, so a person can tell which one is meant.
    QVERIFY2(error.contains(DbPath()), qPrintable(error));
    QFETCH(QString, reason);
    QVERIFY2(error.contains(reason), qPrintable(error));
    CheckWorksWithoutRecords(records);
    // Close is called on an object that never opened, and before the comparison, so that anything
    // written on closing would be noticed too.
    records.Close();

    QCOMPARE(FolderEntries(Folder()), entries);
    QCOMPARE(FileBytes(DbPath()), bytes);
}

// The window starts the file's check on a thread of its own while it builds itself: a damaged file is refused
// with the same words, a sound one opens with its records, and a file made by Open itself needs no check.
void TestSubmissions::aCheckStartedBesideAnswersAsOpenWould()
{
    QVERIFY(QFile::copy(TestDataPath(QStringLiteral("records/damaged.db")), DbPath()));
    {
        TSubmissionRecords records(Folder());
        // StartCheck comes before Open, which has to wait for its verdict: this file is damaged,
        // so it must not be opened first and found bad later.
        records.StartCheck();
        const QString error = records.Open();
        QVERIFY2(error.contains(QStringLiteral("it is damaged (On tree page")), qPrintable(error));
        QVERIFY(!records.IsOpen());
    }
    QVERIFY(QFile::remove(DbPath()));
    {
        TSubmissionRecords records(Folder());
        // There is no file to check at this moment; Open then makes one and must not take the lack
        // of a verdict for a failure.
        records.StartCheck();
        QCOMPARE(records.Open(), QString());
        QVERIFY(records.SetStatus(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Submitted));
    }
    TSubmissionRecords records(Folder());
    // The third round checks a sound file written by the block above, which is closed by now.
    records.StartCheck();
    QCOMPARE(records.Open(), QString());
    QCOMPARE(records.Record(QStringLiteral("Shop"), Alpha).Status, TSubmissionStatus::Submitted);
}

void TestSubmissions::laterVersionIsOnlyRead()
{
    MakeDatabaseWithOneRecord(Folder());
    {
        TTestConnection later(DbPath());
        // Only the number is raised and the tables stay as they are, which is why the record can
        // still be read below.
        QVERIFY(later.Exec(QStringLiteral("PRAGMA user_version = 99")));
    }
    // Read after the other connection has closed: the last one to close a WAL database moves
    // pending changes into the main file, which would alter the bytes later.
    const QByteArray bytes = FileBytes(DbPath());
    TSubmissionRecords records(Folder());
    const QString message = records.Open();
    QVERIFY2(message.contains(QStringLiteral("written by a later version of Quillon")), qPrintable(message));
    // Here Open gives a message and is open all the same. A caller has to ask IsOpen and
    // IsReadOnly and cannot take the message for a refusal.
    QVERIFY(records.IsOpen() && records.IsReadOnly());
    QCOMPARE(records.Record(QStringLiteral("Shop"), Alpha).Status, TSubmissionStatus::Submitted);
    QVERIFY(!records.SetStatus(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Approved));
    QVERIFY2(records.LastError().contains(QStringLiteral("later version")), qPrintable(records.LastError()));
    records.Close();
    QCOMPARE(FileBytes(DbPath()), bytes);
}

// The checks of the directories' addresses: stored beside the records, replaced by a later check, kept
// across a reopen and through an upgrade from a file without their table; a later version's file keeps
// them for the run only.
void TestSubmissions::checksKeptBesideTheRecords()
{
    const QDateTime when = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    {
        TSubmissionRecords records(Folder());
        QCOMPARE(records.Open(), QString());
        QVERIFY(records.SetStatus(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Submitted));
        // Made from records that are already open, and declared after them, so it is destroyed
        // before them.
        TDirectoryChecks checks(records);
        QVERIFY(checks.IsStored());
        QVERIFY(checks.Store(
            {{Alpha, TCheckResult::Gone, {}, when},
             {AlphaElsewhere, TCheckResult::Moved, QStringLiteral("https://new.example/"), when}}));
        // A directory has one check at most: Parked takes the place of Gone, so two entries are
        // found after the reopen and not three.
        QVERIFY(checks.Store({{Alpha, TCheckResult::Parked, {}, when.addDays(1)}}));
    }
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    QCOMPARE(records.Record(QStringLiteral("Shop"), Alpha).Status, TSubmissionStatus::Submitted);
    {
        // The inner block ends the checks object before the records it was made from are closed.
        TDirectoryChecks checks(records);
        const auto all = checks.All();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.value(Alpha).Result, TCheckResult::Parked);
        QCOMPARE(all.value(Alpha).Checked, when.addDays(1));
        QCOMPARE(all.value(AlphaElsewhere).MovedTo, QStringLiteral("https://new.example/"));
        QVERIFY(checks.Remove(AlphaElsewhere));
        QCOMPARE(checks.All().size(), 1);
    }
    records.Close();
    {
        TTestConnection later(DbPath());
        QVERIFY(later.Exec(QStringLiteral("PRAGMA user_version = 99")));
    }
    const QByteArray bytes = FileBytes(DbPath());
    TSubmissionRecords readOnly(Folder());
    readOnly.Open();
    QVERIFY(readOnly.IsReadOnly());
    {
        TDirectoryChecks checks(readOnly);
        QCOMPARE(checks.All().value(Alpha).Result, TCheckResult::Parked);
        // Store answers false because nothing reaches the file, yet the next line still finds the
        // new check beside the one read from the file.
        QVERIFY(!checks.Store({{AlphaElsewhere, TCheckResult::Ok, {}, when}}));
        QCOMPARE(checks.All().value(AlphaElsewhere).Result, TCheckResult::Ok);
    }
    readOnly.Close();
    QCOMPARE(FileBytes(DbPath()), bytes);
}

void TestSubmissions::upgradeCopiesTheFileAsideFirst()
{
    {
        // A file as the first version wrote it.
        TTestConnection first(DbPath());
        // The table is spelled out in SQL so that the test keeps its shape when the program's own
        // tables change. It has no columns for a sending's time, its lines or a listing address.
        QVERIFY(first.Exec(QStringLiteral(
            "CREATE TABLE Submission (Project TEXT NOT NULL, DirectoryTitle TEXT NOT NULL, DirectoryURL TEXT "
            "NOT "
            "NULL, Status INTEGER NOT NULL CHECK (Status BETWEEN 0 AND 4), Changed TEXT NOT NULL, Note TEXT "
            "NOT "
            "NULL DEFAULT '', PRIMARY KEY (Project, DirectoryTitle, DirectoryURL)) WITHOUT ROWID")));
        // Status 2 reads back as Approved and 1, in the next row, as Submitted.
        QVERIFY(first.Exec(
            QStringLiteral("INSERT INTO Submission VALUES ('Shop', 'Alpha Links', "
                           "'http://alpha.example/submit.php', 2, '2026-03-01T00:00:00.000Z', 'n')")));
        QVERIFY(first.Exec(QStringLiteral("INSERT INTO Submission VALUES ('Shop', 'Alpha Links', "
                                          "'http://alpha2.example/', 1, '2024-03-02T18:00:00.000Z', '')")));
        QVERIFY(first.Exec(QStringLiteral("PRAGMA user_version = 1")));
    }
    const QByteArray bytes = FileBytes(DbPath());
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    // The argument is the version the file had before. The copy has to match the bytes taken
    // before Open byte for byte, so it must be made before the first change to the tables.
    QCOMPARE(FileBytes(records.UpgradeCopyPath(1)), bytes);
    // An answered record does not know when it was sent; a record still Submitted was sent when it changed.
    const TSubmissionRecord approved = records.Record(QStringLiteral("Shop"), Alpha);
    QCOMPARE(approved.Status, TSubmissionStatus::Approved);
    QVERIFY(!approved.Submitted.isValid());
    QVERIFY(approved.Sendings.isEmpty());
    const TSubmissionRecord submitted = records.Record(QStringLiteral("Shop"), AlphaElsewhere);
    QCOMPARE(submitted.Submitted, March2);
    // The changed time, 2024-03-02 18:00, becomes the one known sending. Its lines are empty
    // because the old table did not hold them.
    QCOMPARE(submitted.Sendings, (QList<TSubmissionSending>{{March2, {}}}));
    // The old file had no place for fill sites or for checks of addresses; that both can be stored
    // shows the upgrade made one.
    QVERIFY(records.AllowFillSite(Alpha, QStringLiteral("forms.example")));
    QCOMPARE(records.FillSites(Alpha), QStringList{"forms.example"});
    {
        TDirectoryChecks checks(records);
        QVERIFY(checks.Store({{Alpha, TCheckResult::Ok, {}, {}}}));
    }
    records.Close();
    TTestConnection look(DbPath());
    QCOMPARE(look.Value(QStringLiteral("PRAGMA user_version")).toInt(), 4);
    // The statements above never set application_id, so the upgrade itself must have marked the
    // file.
    QCOMPARE(look.Value(QStringLiteral("PRAGMA application_id")).toInt(), 0x51554C4E);
}

void TestSubmissions::readOnlyFolder()
{
    const QString folder = FDir->filePath(QStringLiteral("ro"));
    // Declared before the record objects and so destroyed after them: their files are closed by
    // the time umount runs, which would fail on a mount in use.
    TTmpfsMount mount(folder);
    if (!mount.Mounted())
        QSKIP("a tmpfs cannot be mounted here");
    // The empty folder and the database have to be made now, while the mount can still be written.
    const QString empty = folder + QStringLiteral("/empty");
    QVERIFY(QDir().mkpath(empty));
    MakeDatabaseWithOneRecord(folder);
    if (!mount.MakeReadOnly())
        QSKIP("the tmpfs cannot be made read-only");
    const QByteArray bytes = FileBytes(folder + QLatin1Char('/') + QLatin1String(SubmissionsFileName));
    const QStringList entries = FolderEntries(folder);

    TSubmissionRecords existing(folder);
    // Even a sound database is refused here. SQLite normally needs to create side files next to a
    // WAL database just to read it.
    QVERIFY(!existing.Open().isEmpty());
    CheckWorksWithoutRecords(existing);
    QCOMPARE(FolderEntries(folder), entries);
    QCOMPARE(FileBytes(folder + QLatin1Char('/') + QLatin1String(SubmissionsFileName)), bytes);

    // No database exists in this folder and none can be made, which must end in the same state as
    // the refused file.
    TSubmissionRecords missing(empty);
    QVERIFY(!missing.Open().isEmpty());
    CheckWorksWithoutRecords(missing);
    QVERIFY(FolderEntries(empty).isEmpty());
}

// What a second and a third sending leave, from each status a record may hold before.
void TestSubmissions::sendingsJoinTheHistoryAndNeverLowerAStatus_data()
{
    QTest::addColumn<int>("before"); // -1: no record
    QTest::addColumn<TSendingOutcome>("firstOutcome");
    QTest::addColumn<TSubmissionStatus>("after");
    QTest::addColumn<QDateTime>("changed");
    // The last column tells the two outcomes apart: March2 where the sending itself raised the
    // status to Submitted, March1 where a status set by hand stays and keeps its time.
    QTest::newRow("no record") << -1 << TSendingOutcome::Recorded << TSubmissionStatus::Submitted << March2;
    QTest::newRow("a note alone") << int(TSubmissionStatus::NotSubmitted) << TSendingOutcome::Recorded
                                  << TSubmissionStatus::Submitted << March2;
    QTest::newRow("approved by hand") << int(TSubmissionStatus::Approved) << TSendingOutcome::AddedToHistory
                                      << TSubmissionStatus::Approved << March1;
    QTest::newRow("rejected by hand") << int(TSubmissionStatus::Rejected) << TSendingOutcome::AddedToHistory
                                      << TSubmissionStatus::Rejected << March1;
    QTest::newRow("skipped by hand") << int(TSubmissionStatus::Skipped) << TSendingOutcome::AddedToHistory
                                     << TSubmissionStatus::Skipped << March1;
}

void TestSubmissions::sendingsJoinTheHistoryAndNeverLowerAStatus()
{
    QFETCH(int, before);
    QFETCH(TSendingOutcome, firstOutcome);
    QFETCH(TSubmissionStatus, after);
    QFETCH(QDateTime, changed);
    const QString shop = QStringLiteral("Shop");
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    // For -1 nothing is stored, so the first sending has to make the record itself.
    if (before >= 0)
        QVERIFY(records.SetRecord(shop, Alpha, TSubmissionStatus(before), QStringLiteral("kept"), March1));
    const TSubmissionLines first{QStringLiteral("Bike Repairs"), QStringLiteral("We mend bikes."),
                                 QStringLiteral("bikes, repair")};
    const TSubmissionLines second{QStringLiteral("Bike Repairs in Town"), {}, {}};
    const QDateTime march3 = March2.addDays(1);
    QCOMPARE(records.RecordSending(shop, Alpha, first, March2), firstOutcome);
    // By now the record is Submitted or still has its status set by hand, so the second sending
    // can only join the history in every row.
    QCOMPARE(records.RecordSending(shop, Alpha, second, march3), TSendingOutcome::AddedToHistory);

    const TSubmissionRecord record = records.Record(shop, Alpha);
    QCOMPARE(record.Status, after);
    QCOMPARE(record.Changed, changed);
    QCOMPARE(record.Submitted, March2); // the first sending's time and lines stay
    QCOMPARE(record.Lines, first);
    QCOMPARE(record.Note, before >= 0 ? QStringLiteral("kept") : QString());
    QCOMPARE(record.Sendings, (QList<TSubmissionSending>{{March2, first}, {march3, second}}));
    // The history is loaded only on request. An empty list in a record from the plain call means
    // it was not asked for, not that nothing was sent.
    QCOMPARE(records.ProjectRecords(shop, TSubmissionRecords::TSendings::With).at(0).Sendings,
             record.Sendings);
    QVERIFY(records.ProjectRecords(shop).at(0).Sendings.isEmpty());
}

void TestSubmissions::aSendingTakenBackLeavesTheRecordAsItWas_data()
{
    QTest::addColumn<int>("before"); // -1: no record
    QTest::newRow("no record") << -1;
    QTest::newRow("submitted once already") << int(TSubmissionStatus::Submitted);
    QTest::newRow("approved by hand, with a listing") << int(TSubmissionStatus::Approved);
}

void TestSubmissions::aSendingTakenBackLeavesTheRecordAsItWas()
{
    QFETCH(int, before);
    const QString shop = QStringLiteral("Shop");
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    // This row uses RecordSending rather than SetStatus so that the history already holds a
    // sending of March1; taking back the one of March2 must leave it there. For -1 neither branch
    // runs.
    if (before == int(TSubmissionStatus::Submitted))
        QCOMPARE(records.RecordSending(shop, Alpha, {QStringLiteral("First"), {}, {}}, March1),
                 TSendingOutcome::Recorded);
    else if (before >= 0)
        QVERIFY(records.SetAnswer(shop, Alpha,
                                  {TSubmissionStatus(before), QStringLiteral("n"),
                                   QStringLiteral("http://alpha.example/listing/7")},
                                  March1));
    // Read before the second sending, since TakeBackSending needs the earlier state handed to it
    // along with the time of the sending to remove.
    const TSubmissionRecord was = records.Record(shop, Alpha);
    QVERIFY(records.RecordSending(shop, Alpha, {QStringLiteral("Second"), {}, {}}, March2) !=
            TSendingOutcome::Failed);
    QVERIFY(records.TakeBackSending(was, March2));
    const TSubmissionRecord now = records.Record(shop, Alpha);
    QCOMPARE(now.Status, was.Status);
    QCOMPARE(now.Changed, was.Changed);
    QCOMPARE(now.Submitted, was.Submitted);
    QCOMPARE(now.Lines, was.Lines);
    QCOMPARE(now.Note, was.Note);
    QCOMPARE(now.ListingURL, was.ListingURL);
    QCOMPARE(now.Sendings, was.Sendings);
    // Where there was no record before, the row made by the sending has to go as well and not stay
    // behind as Not submitted.
    QCOMPARE(records.ProjectRecords(shop).size(), before >= 0 ? 1 : 0);
}

void TestSubmissions::statusTimesAndListingAddress()
{
    const QString shop = QStringLiteral("Shop");
    const QDateTime march3 = March2.addDays(1);
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    QCOMPARE(records.RecordSending(shop, Alpha, {}, March1), TSendingOutcome::Recorded);
    // A note or a listing address is no change of status.
    QVERIFY(records.SetNote(shop, Alpha, QStringLiteral("waiting"), March2));
    QCOMPARE(records.Record(shop, Alpha).Changed, March1);
    QVERIFY(records.SetAnswer(shop, Alpha,
                              {TSubmissionStatus::Approved, QStringLiteral("listed"),
                               QStringLiteral("http://alpha.example/business/bikes.html")},
                              march3));
    TSubmissionRecord record = records.Record(shop, Alpha);
    QCOMPARE(record.Status, TSubmissionStatus::Approved);
    QCOMPARE(record.Changed, march3);
    // Two times with different meanings: Changed moves to the answer on 3 March, Submitted stays
    // at the sending on 1 March.
    QCOMPARE(record.Submitted, March1);
    QCOMPARE(record.ListingURL, QStringLiteral("http://alpha.example/business/bikes.html"));

    // Submitted by hand (sent outside Quillon) is the first sending when none is known; Not submitted
    // forgets it, and a listing alone still makes a record.
    QVERIFY(records.SetAnswer(shop, Quoted, {TSubmissionStatus::Submitted, {}, {}}, March2));
    QCOMPARE(records.Record(shop, Quoted).Submitted, March2);
    QVERIFY(records.SetAnswer(shop, Quoted,
                              {TSubmissionStatus::NotSubmitted, {}, QStringLiteral("http://q/")}, march3));
    record = records.Record(shop, Quoted);
    QVERIFY(!record.Submitted.isValid());
    QCOMPARE(record.ListingURL, QStringLiteral("http://q/"));
    // Status, note and listing address are now all empty, so the row is dropped and only the one
    // for Alpha is left.
    QVERIFY(records.SetAnswer(shop, Quoted, {TSubmissionStatus::NotSubmitted, {}, {}}, march3));
    QCOMPARE(records.ProjectRecords(shop).size(), 1);
}

void TestSubmissions::deletedRecordsComeBackWhole()
{
    const QString shop = QStringLiteral("Shop");
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    QCOMPARE(records.RecordSending(shop, Alpha,
                                   {QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("K")}, March1),
             TSendingOutcome::Recorded);
    QCOMPARE(records.RecordSending(shop, Alpha, {}, March2), TSendingOutcome::AddedToHistory);
    QVERIFY(records.SetAnswer(
        shop, Alpha, {TSubmissionStatus::Approved, QStringLiteral("n"), QStringLiteral("L")}, March2));
    QVERIFY(records.SetStatus(shop, Unicode, TSubmissionStatus::Skipped, March1));
    // With is needed here: RestoreRecords can bring back only what the list holds, and a list read
    // without sendings would lose the history.
    const QList<TSubmissionRecord> before = records.ProjectRecords(shop, TSubmissionRecords::TSendings::With);
    QVERIFY(records.DeleteProject(shop));
    QVERIFY(records.ProjectRecords(shop).isEmpty());
    QVERIFY(records.RestoreRecords(before));
    const QList<TSubmissionRecord> after = records.ProjectRecords(shop, TSubmissionRecords::TSendings::With);
    QCOMPARE(after.size(), before.size());
    // Both lists come ordered by title, so the same index means the same directory.
    for (qsizetype i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].Directory, before[i].Directory);
        QCOMPARE(after[i].Status, before[i].Status);
        QCOMPARE(after[i].Changed, before[i].Changed);
        QCOMPARE(after[i].Submitted, before[i].Submitted);
        QCOMPARE(after[i].Lines, before[i].Lines);
        QCOMPARE(after[i].ListingURL, before[i].ListingURL);
        QCOMPARE(after[i].Sendings, before[i].Sendings);
    }
}

// A client's report of a 200-directory list: every directory, the ones never sent included, under a heading.
void TestSubmissions::reportOfEveryDirectoryReadByPython()
{
    if (TPythonCsv::Python().isEmpty())
        QSKIP("python3 is not installed");
    TDDirectories list;
    QList<int> positions;
    for (int i = 0; i < 200; ++i) {
        auto directory = std::make_unique<TDDirectory>();
        // Position 7 carries quotes and a semicolon into the CSV; the others are padded to three
        // digits, as in Directory 007.
        directory->Title =
            i == 7 ? Quoted.Title : QStringLiteral("Directory %1").arg(i, 3, 10, QLatin1Char('0'));
        directory->URL = QStringLiteral("http://d%1.example/submit").arg(i);
        // A leading equals sign would make a spreadsheet read the cell as a formula. The report is
        // expected to put an apostrophe before it, as row 200 shows.
        directory->SetCategory(i % 2 ? QStringLiteral("Business") : QStringLiteral("=Arts"));
        list.Add(std::move(directory));
        // Runs from 199 down to 0. With the column names in row 0, store position p stands in
        // table row 200 - p.
        positions.append(199 - i); // the list's order, not the store's
    }
    const QString shop = QStringLiteral("Shop");
    const auto key = [&](int i) { return TSubmissionDirectory{list.Record(i).Title, list.Record(i).URL}; };
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    // Positions 0 to 59 are sent and 0 to 19 of them then approved, which leaves 40 as Submitted.
    // With one Rejected and one Skipped, 200 - 62 = 138 were never submitted.
    for (int i = 0; i < 60; ++i)
        QCOMPARE(records.RecordSending(shop, key(i), {QStringLiteral("Title %1").arg(i % 5), {}, {}}, March1),
                 TSendingOutcome::Recorded);
    for (int i = 0; i < 20; ++i)
        QVERIFY(records.SetAnswer(shop, key(i),
                                  {TSubmissionStatus::Approved, QStringLiteral("Listed, \"deep\"\r\nline 2"),
                                   QStringLiteral("http://d%1.example/listing").arg(i)},
                                  March2));
    QVERIFY(records.SetStatus(shop, key(60), TSubmissionStatus::Rejected, March2));
    QVERIFY(records.SetStatus(shop, key(61), TSubmissionStatus::Skipped, March2));
    // The same directory approved for another project must not count in this report.
    QVERIFY(records.SetStatus(QStringLiteral("Blog"), key(62), TSubmissionStatus::Approved, March2));
    const QDateTime made = March2.addDays(30);
    const TSubmissionReport report =
        MakeSubmissionReport(shop, QStringLiteral("http://shop.example/"), list, positions, records, made);
    const QString path = FDir->filePath(QStringLiteral("report.csv"));
    WriteSubmissionReportCsv(path, report);

    // The file is read back by Python's CSV reader and not by code of this program, so a quoting
    // mistake cannot cancel itself out.
    const TPythonCsv python(path);
    QVERIFY2(python.Error.isEmpty(), qPrintable(python.Error));
    const QList<QStringList> heading{{"Submission report"},
                                     {"Project", "Shop"},
                                     {"Site", "http://shop.example/"},
                                     {"Date of the report", ReportTimeText(made)},
                                     {"Directories", "200"},
                                     {"Not submitted", "138"},
                                     {"Submitted", "40"},
                                     {"Approved", "20"},
                                     {"Rejected", "1"},
                                     {"Skipped", "1"},
                                     {}}; // an empty line before the table
    QCOMPARE(python.Rows.mid(0, heading.size()), heading);
    const QList<QStringList> table = python.Rows.mid(heading.size());
    // 200 directories and the row of column names. The line break inside twenty of the notes must
    // not add rows.
    QCOMPARE(table.size(), 201);
    QCOMPARE(table[0],
             (QStringList{"Directory", "Address", "Category", "Status", "Submitted", "Status changed",
                          "Listing address", "Note", "Title used", "Description used", "Keywords used"}));
    // The last store position comes first, as the list showed it.
    QCOMPARE(table[1], (QStringList{"Directory 199", "http://d199.example/submit", "Business",
                                    "Not submitted", "", "", "", "", "", "", ""}));
    // Directory 0 was sent on March1 and answered on March2. Its note comes back as one cell with
    // the quotes and the line break intact, and 0 % 5 gives Title 0.
    QCOMPARE(table[200],
             (QStringList{"Directory 000", "http://d0.example/submit", "'=Arts", "Approved",
                          ReportTimeText(March1), ReportTimeText(March2), "http://d0.example/listing",
                          "Listed, \"deep\"\r\nline 2", "Title 0", "", ""}));
    QCOMPARE(table[193][0], Quoted.Title); // store position 7
    QCOMPARE(table[193][3], QStringLiteral("Approved"));
    QCOMPARE(table[200 - 61][3], QStringLiteral("Skipped"));
    QCOMPARE(table[200 - 62][3], QStringLiteral("Not submitted")); // another project's record
}

void TestSubmissions::reportFileNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pdfChosen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("pdf");
    QTest::newRow("no extension, CSV chosen") << "/r/report" << false << "/r/report.csv" << false;
    QTest::newRow("no extension, PDF chosen") << "/r/report" << true << "/r/report.pdf" << true;
    // Only a known extension counts as one: .2027 is part of the name, so .csv is added after it
    // and does not replace it.
    QTest::newRow("a dot in the name") << "/r/report.2027" << false << "/r/report.2027.csv" << false;
    // A typed extension beats the chosen format, whatever its case, and the name stays exactly as
    // typed.
    QTest::newRow("PDF typed, CSV chosen") << "/r/Report.PDF" << false << "/r/Report.PDF" << true;
    QTest::newRow("CSV typed, PDF chosen") << "/r/report.csv" << true << "/r/report.csv" << false;
}

void TestSubmissions::reportFileNames()
{
    QFETCH(QString, typed);
    QFETCH(bool, pdfChosen);
    QFETCH(QString, path);
    QFETCH(bool, pdf);
    // Gives the path and the format together, since the typed name can change both; writing in the
    // chosen format could put CSV into a file named .PDF.
    const auto [file, format] = ReportFileFor(typed, pdfChosen ? TReportFormat::Pdf : TReportFormat::Csv);
    QCOMPARE(file, path);
    QCOMPARE(format == TReportFormat::Pdf, pdf);
}

QTEST_GUILESS_MAIN(TestSubmissions)
#include "tst_submissions.moc"
