#include "support/PythonCsv.h"
#include "support/TestSupport.h"

#include "store/UDirectoryChecks.h"
#include "store/UGeneral.h"
#include "store/USubmissions.h"
#include "store/UUtils.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

const TSubmissionDirectory Alpha{QStringLiteral("Alpha Links"),
                                 QStringLiteral("http://alpha.example/submit.php")};
// The same title at another address: a list brought in from elsewhere may hold both.
const TSubmissionDirectory AlphaElsewhere{QStringLiteral("Alpha Links"),
                                          QStringLiteral("http://alpha2.example/")};
const TSubmissionDirectory Quoted{QStringLiteral("O'Brien\"s; DROP TABLE Submission; --"),
                                  QStringLiteral("http://q.example/?a='1'")};
const TSubmissionDirectory Unicode{QStringLiteral("Grüße 日本 🙂"),
                                   QStringLiteral("http://bücher.example/")};

const QDateTime March1 = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 15, 250), Qt::UTC);
const QDateTime March2 = QDateTime(QDate(2024, 3, 2), QTime(18, 0), Qt::UTC);

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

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
        FName = QStringLiteral("test-connection-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(path);
        db.open();
    }
    ~TTestConnection()
    {
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    TTestConnection(const TTestConnection&) = delete;
    TTestConnection& operator=(const TTestConnection&) = delete;

    QVariant Value(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database(FName, false));
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }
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
        QDir().mkpath(dir);
        FMounted = Run({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=1m"), QStringLiteral("tmpfs"), dir});
    }
    ~TTmpfsMount()
    {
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
        return mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
               mount.exitCode() == 0;
    }
};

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

    QString Folder() const { return FDir->path(); }
    QString DbPath() const { return FDir->filePath(QLatin1String(SubmissionsFileName)); }

    // A database of this program with one record, closed again.
    void MakeDatabaseWithOneRecord(const QString& folder)
    {
        TSubmissionRecords records(folder);
        QCOMPARE(records.Open(), QString());
        QVERIFY(records.SetRecord(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Submitted, {}, March1));
    }

    // Checks that the object says "nothing recorded" and refuses changes without touching the file.
    void CheckWorksWithoutRecords(TSubmissionRecords& records)
    {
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
    void readOnlyFolder();
    void checksKeptBesideTheRecords();
    void laterVersionIsOnlyRead();
    void upgradeCopiesTheFileAsideFirst();
    void reportReadByPython_data();
    void reportReadByPython();
};

void TestSubmissions::missingDatabaseIsCreated()
{
    TSubmissionRecords records(Folder() + QLatin1Char('/'));
    QCOMPARE(records.FilePath(), DbPath());
    QCOMPARE(records.Open(), QString());
    QVERIFY(records.IsOpen());
    QVERIFY(QFile::exists(DbPath()));
    QVERIFY(records.ProjectRecords(QStringLiteral("Shop")).isEmpty());
    QCOMPARE(records.SubmittedCount(QStringLiteral("Shop")), 0);

    TTestConnection look(DbPath());
    QCOMPARE(look.Value(QStringLiteral("PRAGMA user_version")).toInt(), 3);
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
    QVERIFY(stamped >= before && stamped <= QDateTime::currentDateTimeUtc());
}

void TestSubmissions::statusAndNoteChangeApart()
{
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    const QString shop = QStringLiteral("Shop");
    QVERIFY(records.SetRecord(shop, Alpha, TSubmissionStatus::Submitted, QStringLiteral("first"), March1));
    QVERIFY(records.SetStatus(shop, Alpha, TSubmissionStatus::Approved, March2));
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
    QVERIFY(!records.Record(shop, Alpha).Changed.isValid());
    QVERIFY(records.SetNote(shop, Quoted, QStringLiteral("call back"), March1));
    QCOMPARE(records.Record(shop, Quoted).Status, TSubmissionStatus::NotSubmitted);
    QCOMPARE(records.Record(shop, Quoted).Note, QStringLiteral("call back"));

    QVERIFY(records.SetStatuses(shop, {Alpha, AlphaElsewhere, Unicode}, TSubmissionStatus::Skipped, March2));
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
    QVERIFY(records.SetStatus(shop, Alpha, TSubmissionStatus::Submitted));
    QVERIFY(records.SetStatus(shop, AlphaElsewhere, TSubmissionStatus::Approved));
    QVERIFY(records.SetStatus(shop, Quoted, TSubmissionStatus::Rejected));
    QVERIFY(records.SetStatus(shop, Unicode, TSubmissionStatus::Skipped));
    QVERIFY(records.SetStatus(blog, Alpha, TSubmissionStatus::Rejected));

    QCOMPARE(records.Record(shop, Alpha).Status, TSubmissionStatus::Submitted);
    QCOMPARE(records.Record(shop, AlphaElsewhere).Status, TSubmissionStatus::Approved);
    QCOMPARE(records.Record(blog, Alpha).Status, TSubmissionStatus::Rejected);
    QCOMPARE(records.Record(blog, AlphaElsewhere).Status, TSubmissionStatus::NotSubmitted);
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
        QVERIFY(records.SetRecord(shop, Alpha, TSubmissionStatus::Submitted, QStringLiteral("shop note"),
                                  March1));
        QVERIFY(records.SetStatus(shop, Unicode, TSubmissionStatus::Approved, March1));
        QVERIFY(records.SetStatus(blog, Alpha, TSubmissionStatus::Rejected, March1));
        QVERIFY(records.SetStatus(blog, AlphaElsewhere, TSubmissionStatus::Submitted, March1));
        // Left over from a project deleted while the records could not be opened.
        QVERIFY(records.SetStatus(store, alphaMoved, TSubmissionStatus::Skipped, March2));

        QVERIFY(records.RenameProject(shop, store));
        QVERIFY(records.ProjectRecords(shop).isEmpty());
        QCOMPARE(records.ProjectRecords(store).size(), 3);

        QVERIFY(records.ChangeDirectory(Alpha, alphaMoved));
        const TSubmissionRecord moved = records.Record(store, alphaMoved);
        QCOMPARE(moved.Status, TSubmissionStatus::Submitted); // the renamed record replaced the stale one
        QCOMPARE(moved.Note, QStringLiteral("shop note"));
        QCOMPARE(records.Record(blog, alphaMoved).Status, TSubmissionStatus::Rejected);
        QCOMPARE(records.Record(blog, Alpha).Status, TSubmissionStatus::NotSubmitted);
        QCOMPARE(records.Record(blog, AlphaElsewhere).Status, TSubmissionStatus::Submitted);

        QVERIFY(records.DeleteDirectory(Unicode));
        QVERIFY(records.DeleteProject(blog));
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
    QCOMPARE(kept.at(0).Changed, March1);
}

void TestSubmissions::twoObjectsShareOneFile()
{
    TSubmissionRecords first(Folder());
    TSubmissionRecords second(Folder());
    QCOMPARE(first.Open(), QString());
    QCOMPARE(second.Open(), QString());
    QVERIFY(first.SetStatus(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Submitted));
    QCOMPARE(second.Record(QStringLiteral("Shop"), Alpha).Status, TSubmissionStatus::Submitted);
    QVERIFY(second.SetNote(QStringLiteral("Shop"), Alpha, QStringLiteral("seen")));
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
    QTest::newRow("damaged pages") << TBadFile::DamagedPages << "it is damaged (On tree page";
    QTest::newRow("held by another program") << TBadFile::HeldByAnotherProgram << "locked";
}

void TestSubmissions::unusableFileLeftAsItWas()
{
    QFETCH(TBadFile, kind);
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
        QVERIFY(holder->Exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        QVERIFY(holder->Exec(QStringLiteral("BEGIN EXCLUSIVE")));
        break;
    }
    const QStringList entries = FolderEntries(Folder());
    const QByteArray bytes = FileBytes(DbPath());

    TSubmissionRecords records(Folder());
    const QString error = records.Open();
    QVERIFY(!error.isEmpty());
    QCOMPARE(records.LastError(), error);
    QVERIFY2(error.contains(DbPath()), qPrintable(error));
    QFETCH(QString, reason);
    QVERIFY2(error.contains(reason), qPrintable(error));
    CheckWorksWithoutRecords(records);
    records.Close();

    QCOMPARE(FolderEntries(Folder()), entries);
    QCOMPARE(FileBytes(DbPath()), bytes);
}

void TestSubmissions::laterVersionIsOnlyRead()
{
    MakeDatabaseWithOneRecord(Folder());
    {
        TTestConnection later(DbPath());
        QVERIFY(later.Exec(QStringLiteral("PRAGMA user_version = 4")));
    }
    const QByteArray bytes = FileBytes(DbPath());
    TSubmissionRecords records(Folder());
    const QString message = records.Open();
    QVERIFY2(message.contains(QStringLiteral("written by a later version of Quillon")), qPrintable(message));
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
        TDirectoryChecks checks(records);
        QVERIFY(checks.IsStored());
        QVERIFY(checks.Store(
            {{Alpha, TCheckResult::Gone, {}, when},
             {AlphaElsewhere, TCheckResult::Moved, QStringLiteral("https://new.example/"), when}}));
        QVERIFY(checks.Store({{Alpha, TCheckResult::Parked, {}, when.addDays(1)}}));
    }
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    QCOMPARE(records.Record(QStringLiteral("Shop"), Alpha).Status, TSubmissionStatus::Submitted);
    {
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
        QVERIFY(later.Exec(QStringLiteral("PRAGMA user_version = 4")));
    }
    const QByteArray bytes = FileBytes(DbPath());
    TSubmissionRecords readOnly(Folder());
    readOnly.Open();
    QVERIFY(readOnly.IsReadOnly());
    {
        TDirectoryChecks checks(readOnly);
        QCOMPARE(checks.All().value(Alpha).Result, TCheckResult::Parked);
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
        QVERIFY(first.Exec(QStringLiteral(
            "CREATE TABLE Submission (Project TEXT NOT NULL, DirectoryTitle TEXT NOT NULL, DirectoryURL TEXT "
            "NOT "
            "NULL, Status INTEGER NOT NULL CHECK (Status BETWEEN 0 AND 4), Changed TEXT NOT NULL, Note TEXT "
            "NOT "
            "NULL DEFAULT '', PRIMARY KEY (Project, DirectoryTitle, DirectoryURL)) WITHOUT ROWID")));
        QVERIFY(first.Exec(
            QStringLiteral("INSERT INTO Submission VALUES ('Shop', 'Alpha Links', "
                           "'http://alpha.example/submit.php', 2, '2026-03-01T00:00:00.000Z', 'n')")));
        QVERIFY(first.Exec(QStringLiteral("PRAGMA user_version = 1")));
    }
    const QByteArray bytes = FileBytes(DbPath());
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    QCOMPARE(FileBytes(records.UpgradeCopyPath(1)), bytes);
    QCOMPARE(records.Record(QStringLiteral("Shop"), Alpha).Status, TSubmissionStatus::Approved);
    QVERIFY(records.AllowFillSite(Alpha, QStringLiteral("forms.example")));
    QCOMPARE(records.FillSites(Alpha), QStringList{"forms.example"});
    {
        TDirectoryChecks checks(records);
        QVERIFY(checks.Store({{Alpha, TCheckResult::Ok, {}, {}}}));
    }
    records.Close();
    TTestConnection look(DbPath());
    QCOMPARE(look.Value(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    QCOMPARE(look.Value(QStringLiteral("PRAGMA application_id")).toInt(), 0x51554C4E);
}

void TestSubmissions::readOnlyFolder()
{
    const QString folder = FDir->filePath(QStringLiteral("ro"));
    TTmpfsMount mount(folder);
    if (!mount.Mounted())
        QSKIP("a tmpfs cannot be mounted here");
    const QString empty = folder + QStringLiteral("/empty");
    QVERIFY(QDir().mkpath(empty));
    MakeDatabaseWithOneRecord(folder);
    if (!mount.MakeReadOnly())
        QSKIP("the tmpfs cannot be made read-only");
    const QByteArray bytes = FileBytes(folder + QLatin1Char('/') + QLatin1String(SubmissionsFileName));
    const QStringList entries = FolderEntries(folder);

    TSubmissionRecords existing(folder);
    QVERIFY(!existing.Open().isEmpty());
    CheckWorksWithoutRecords(existing);
    QCOMPARE(FolderEntries(folder), entries);
    QCOMPARE(FileBytes(folder + QLatin1Char('/') + QLatin1String(SubmissionsFileName)), bytes);

    TSubmissionRecords missing(empty);
    QVERIFY(!missing.Open().isEmpty());
    CheckWorksWithoutRecords(missing);
    QVERIFY(FolderEntries(empty).isEmpty());
}

void TestSubmissions::reportReadByPython_data()
{
    QTest::addColumn<bool>("allDirectories");
    QTest::addColumn<QList<QStringList>>("rows");
    const QStringList header{"Directory", "Address", "Status", "Date", "Note"};
    const QStringList alpha{"Alpha Links", "http://alpha.example/submit.php", "Approved",
                            "2024-03-01T09:30:15Z", "Listed, \"deep\" link\r\nsecond line"};
    const QStringList unicode{"Grüße 日本 🙂", "http://bücher.example/", "Submitted",
                              "2024-03-02T18:00:00Z", "'- waiting"};
    const QStringList quoted{Quoted.Title, Quoted.URL, "Not submitted", "", ""};
    QTest::newRow("recorded directories") << false << QList<QStringList>{header, alpha, unicode};
    QTest::newRow("every directory") << true << QList<QStringList>{header, alpha, quoted, unicode};
}

void TestSubmissions::reportReadByPython()
{
    QFETCH(bool, allDirectories);
    QFETCH(QList<QStringList>, rows);
    if (TPythonCsv::Python().isEmpty())
        QSKIP("python3 is not installed");
    TDDirectories list;
    for (const TSubmissionDirectory& d : {Alpha, Quoted, Unicode}) {
        auto directory = std::make_unique<TDDirectory>();
        directory->Title = d.Title;
        directory->URL = d.URL;
        list.Add(std::move(directory));
    }
    TSubmissionRecords records(Folder());
    QCOMPARE(records.Open(), QString());
    QVERIFY(records.SetRecord(QStringLiteral("Shop"), Alpha, TSubmissionStatus::Approved,
                              QStringLiteral("Listed, \"deep\" link\r\nsecond line"), March1));
    QVERIFY(records.SetRecord(QStringLiteral("Shop"), Unicode, TSubmissionStatus::Submitted,
                              QStringLiteral("- waiting"), March2));
    QVERIFY(records.SetStatus(QStringLiteral("Blog"), Quoted, TSubmissionStatus::Rejected));

    const QString path = FDir->filePath(QStringLiteral("report.csv"));
    ExportSubmissionReport(path, QStringLiteral("Shop"), list, records, allDirectories);
    const TPythonCsv python(path);
    QVERIFY2(python.Error.isEmpty(), qPrintable(python.Error));
    QCOMPARE(python.Rows, rows);
}

QTEST_GUILESS_MAIN(TestSubmissions)
#include "tst_submissions.moc"
