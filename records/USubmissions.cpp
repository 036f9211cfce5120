/*
 * Keeps the submission records of all projects in one SQLite file, along with the history of
 * sendings and the extra sites allowed for each directory. Open checks the file and hands it to
 * PrepareSchema, which creates or upgrades the tables; a check begun earlier with StartCheck is
 * used there. Changes run through InTransaction, whose work returns its last query as the verdict:
 * an error rolls the whole change back. Reads go straight to the connection and give empty results
 * when nothing is open. Key values, times and statuses pass through the same few helpers, so their
 * stored form stays uniform.
 */
#include "records/USubmissions.h"

#include "base/UErrors.h"
#include "base/UFiles.h"
#include "base/USafeSave.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <atomic>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bumped with every change to the tables; a database of a later version is left alone.
constexpr int SchemaVersion = 4;
// Marks the file as this program's ("QULN"); files of the first version have none.
constexpr int ApplicationId = 0x51554C4E;
// How long a change waits for another program that holds the database (a second Quillon on the same folder).
constexpr int BusyTimeoutMs = 2000;
// The most SQLite may map into memory for the check, 268,435,456 bytes; pages of a larger file
// beyond that are read in the ordinary way.
constexpr qint64 CheckMapBytes = 256 * 1024 * 1024;

// Indexed by the enum's number, so the order must follow the enum. The strings are only marked for
// translation here and translated when asked for. A further status also needs the CHECK on the
// Status column widened, which ends at 4.
const std::array<const char*, SubmissionStatusCount> StatusNames = {
    QT_TRANSLATE_NOOP("TSubmissionRecords", "Not submitted"),
    QT_TRANSLATE_NOOP("TSubmissionRecords", "Submitted"), QT_TRANSLATE_NOOP("TSubmissionRecords", "Approved"),
    QT_TRANSLATE_NOOP("TSubmissionRecords", "Rejected"), QT_TRANSLATE_NOOP("TSubmissionRecords", "Skipped")};

// The statements that bring a database of one version to the next: SchemaSteps[v] from version v to v + 1.
//
// The status column holds the enum's numbers; a WITHOUT ROWID table keeps each project's records together, in
// primary key order, so one project's records are one short range of the file.
const char* const CreateVersion1[] = {
    "CREATE TABLE Submission ("
    " Project TEXT NOT NULL,"
    " DirectoryTitle TEXT NOT NULL,"
    " DirectoryURL TEXT NOT NULL,"
    " Status INTEGER NOT NULL CHECK (Status BETWEEN 0 AND 4),"
    " Changed TEXT NOT NULL,"
    " Note TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (Project, DirectoryTitle, DirectoryURL)"
    ") WITHOUT ROWID",
    "CREATE INDEX SubmissionByDirectory ON Submission (DirectoryTitle, DirectoryURL)",
};
// The sites other than its own where the user lets Fill write for a directory (a directory whose form moved
// to a hosted form service).
const char* const CreateVersion2[] = {
    "CREATE TABLE FillSite ("
    " DirectoryTitle TEXT NOT NULL,"
    " DirectoryURL TEXT NOT NULL,"
    " Site TEXT NOT NULL,"
    " PRIMARY KEY (DirectoryTitle, DirectoryURL, Site)"
    ") WITHOUT ROWID",
};
// A record keeps its first sending (time and lines), where the listing lives, and every sending in Sending.
// Status and Changed of a record still Submitted came from its sending; an answer's time says nothing of when
// the form was sent, so answered records of earlier versions get no first sending.
const char* const CreateVersion3[] = {
    "ALTER TABLE Submission ADD COLUMN Submitted TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE Submission ADD COLUMN ListingURL TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE Submission ADD COLUMN TitleUsed TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE Submission ADD COLUMN DescriptionUsed TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE Submission ADD COLUMN KeywordsUsed TEXT NOT NULL DEFAULT ''",
    "CREATE TABLE Sending ("
    " Project TEXT NOT NULL,"
    " DirectoryTitle TEXT NOT NULL,"
    " DirectoryURL TEXT NOT NULL,"
    " Sent TEXT NOT NULL,"
    " Title TEXT NOT NULL DEFAULT '',"
    " Description TEXT NOT NULL DEFAULT '',"
    " Keywords TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (Project, DirectoryTitle, DirectoryURL, Sent)"
    ") WITHOUT ROWID",
    "UPDATE Submission SET Submitted = Changed WHERE Status = 1",
    "INSERT INTO Sending (Project, DirectoryTitle, DirectoryURL, Sent)"
    " SELECT Project, DirectoryTitle, DirectoryURL, Changed FROM Submission WHERE Status = 1",
};
// The last check of each directory's address (TDirectoryChecks, records/UDirectoryChecks): its result, the
// address it moved to, and when.
const char* const CreateDirectoryChecks[] = {
    "CREATE TABLE DirectoryCheck ("
    " DirectoryTitle TEXT NOT NULL,"
    " DirectoryURL TEXT NOT NULL,"
    " Result INTEGER NOT NULL CHECK (Result BETWEEN 0 AND 5),"
    " MovedTo TEXT NOT NULL DEFAULT '',"
    " Checked TEXT NOT NULL,"
    " PRIMARY KEY (DirectoryTitle, DirectoryURL)"
    ") WITHOUT ROWID",
};
// The version from which a file must have the DirectoryCheck table; its statements are therefore
// the step at index 3, from version 3 to 4.
constexpr int DirectoryChecksVersion = 4;

// A new file runs all the steps, a file of version 2 those at index 2 and 3. Steps that files have
// already been through must stay as they are, since such files never run them again. A raised
// SchemaVersion without a step of its own still compiles: the entry is then an empty list.
const std::array<std::vector<const char*>, SchemaVersion> SchemaSteps = {
    std::vector<const char*>(std::begin(CreateVersion1), std::end(CreateVersion1)),
    std::vector<const char*>(std::begin(CreateVersion2), std::end(CreateVersion2)),
    std::vector<const char*>(std::begin(CreateVersion3), std::end(CreateVersion3)),
    std::vector<const char*>(std::begin(CreateDirectoryChecks), std::end(CreateDirectoryChecks)),
};

// Times are stored as UTC text with milliseconds, whose text order is also their time order; the
// ORDER BY Sent clauses rely on that. An invalid time becomes the present one, so a caller who
// must find the row again later has to pass a valid time.
QString TimeText(const QDateTime& when)
{
    return (when.isValid() ? when : QDateTime::currentDateTimeUtc()).toUTC().toString(Qt::ISODateWithMs);
}

// A time that may be unknown: an empty text then.
QString OptionalTimeText(const QDateTime& when)
{
    return when.isValid() ? when.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// The inverse of both functions above: empty text gives an invalid time, which stands for unknown.
QDateTime TimeOfText(const QString& text)
{
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

// A number the enum does not have, such as 7, reads as NotSubmitted; cast unchecked, it would make
// SubmissionStatusName throw when it looks up the name.
TSubmissionStatus StatusOf(int number)
{
    return number >= 0 && number < SubmissionStatusCount ? TSubmissionStatus(number)
                                                         : TSubmissionStatus::NotSubmitted;
}

// Qt keeps connections in one list for the whole process, and adding one under a name in use
// replaces the old one. The counter is atomic because the check started by StartCheck takes a name
// on its own thread.
QString NewConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("quillon-submissions-%1").arg(++counter);
}

// The database's own message says most; Qt's text stands in when the failure did not come from the
// database.
QString ErrorText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// A null QString is bound as SQL NULL; every text column holds text, an empty one at least.
QVariant NotNull(const QVariant& value)
{
    // Without this a default-constructed QString, such as an unset note, would break the NOT NULL
    // rule of its column and fail the whole change.
    return value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                             : value;
}

// A prepared statement with its values bound by name.
QSqlQuery Statement(const QSqlDatabase& db, const QString& sql, const QVariantHash& values)
{
    // The keys of the values carry no colon; it is added at the binding. Forward-only spares Qt
    // from caching rows, so the readers can only step through with next().
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), NotNull(it.value()));
    return query;
}

// The placeholders :project, :title and :url that the statements on one record share; callers add
// their further values to the returned hash.
QVariantHash KeyValues(const QString& project, const TSubmissionDirectory& directory)
{
    return {{QStringLiteral("project"), project},
            {QStringLiteral("title"), directory.Title},
            {QStringLiteral("url"), directory.URL}};
}

// The empty suffix is the database file itself; the others are SQLite's write-ahead log, its
// shared memory and its rollback journal.
constexpr std::array<const char*, 4> DatabaseFileSuffixes = {"", "-wal", "-shm", "-journal"};

// Files that are absent are passed over. Open calls this only when the database did not exist
// before it began, so no earlier records can go with it.
void RemoveDatabaseFiles(const QString& path)
{
    for (const char* suffix : DatabaseFileSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

// SQLite would open the file a link names. The database and its companions must be regular files or absent.
QString NotRegularDatabaseFile(const QString& path)
{
    for (const char* suffix : DatabaseFileSuffixes) {
        const QString name = path + QLatin1String(suffix);
        // lstat looks at the link itself, where stat would follow it and report the target as a
        // regular file. A name that cannot be looked up, as when the file is absent, does not
        // count as irregular.
        struct stat status = {};
        if (::lstat(QFile::encodeName(name).constData(), &status) == 0 && !S_ISREG(status.st_mode))
            return name;
    }
    return {};
}

// SQLite gives the -wal, -shm and -journal files the rights of the database file: a new one is made readable
// by the user alone before SQLite sees it, and one of an earlier version is made so.
void PrepareDatabaseFile(const QString& path)
{
    // An existing file is opened unchanged, a missing one is created empty, which SQLite takes as
    // a new database. O_NOFOLLOW refuses a link that appeared after the check above, and
    // O_NONBLOCK keeps a named pipe from holding up the program.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // No message here: if the file cannot be used, opening the connection fails next and gives the
    // reason.
    if (fd < 0)
        return;
    ::close(fd);
    for (const char* suffix : DatabaseFileSuffixes)
        RestrictUserFile(path + QLatin1String(suffix));
}

} // namespace

// Translates at each call, so the name follows the language in use; at() throws for a number
// outside the table.
QString SubmissionStatusName(TSubmissionStatus status)
{
    return TSubmissionRecords::tr(StatusNames.at(size_t(status)));
}

// An answer implies that the form was sent, so Approved and Rejected count as well; Skipped and
// Not submitted do not. SubmittedCount lists the same three statuses in its SQL and must change
// along with this.
bool WasSubmitted(TSubmissionStatus status)
{
    return status == TSubmissionStatus::Submitted || status == TSubmissionStatus::Approved ||
           status == TSubmissionStatus::Rejected;
}

// Mixes both parts of the key, so directories that share a title but differ in address spread over
// the hash.
size_t qHash(const TSubmissionDirectory& directory, size_t seed) noexcept
{
    return qHashMulti(seed, directory.Title, directory.URL);
}

// Only works out the path; the disk is first touched by StartCheck or Open.
TSubmissionRecords::TSubmissionRecords(const QString& folder)
    : FPath(QDir(folder).filePath(QLatin1String(SubmissionsFileName)))
{
}

TSubmissionRecords::~TSubmissionRecords()
{
    Close();
}

// Returns the reason it stores, so that Open can set LastError() and give its result in one
// statement.
QString TSubmissionRecords::Fail(const QString& reason)
{
    FLastError = reason;
    return reason;
}

// Runs the work, which returns its last query, in one transaction: committed when that query succeeded,
// rolled back otherwise. False with LastError() when anything failed.
template <typename TWork> bool TSubmissionRecords::InTransaction(const QString& what, TWork work)
{
    // Asks the connection, not FOpen, because PrepareSchema creates the tables through here before
    // Open has set FOpen. The false keeps Qt from opening a closed connection on its own.
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (!db.isOpen()) {
        Fail(tr("Cannot %1: the submission records are not open.").arg(what));
        return false;
    }
    if (FReadOnly) {
        Fail(tr("Cannot %1: the submission records are of a later version of Quillon and only read.")
                 .arg(what));
        return false;
    }
    if (!db.transaction()) {
        Fail(tr("Cannot %1: %2").arg(what, ErrorText(db.lastError())));
        return false;
    }
    // The work must stop at its first failing statement and return that query: an error in an
    // earlier query that is not returned would go unseen and be committed. A query that never ran
    // has no error, so work with nothing to do commits.
    const QSqlQuery last = work(db);
    if (last.lastError().isValid()) {
        Fail(tr("Cannot %1: %2").arg(what, ErrorText(last.lastError())));
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        // The message is taken before the rollback, which can replace the connection's last error.
        Fail(tr("Cannot %1: %2").arg(what, ErrorText(db.lastError())));
        db.rollback();
        return false;
    }
    return true;
}

// Returns an empty text on success. For a file of a later version it returns a message although
// the records are open for reading, so a message alone does not mean that nothing can be read.
QString TSubmissionRecords::Open()
{
    Close();
    FLastError.clear();
    FReadOnly = false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return Fail(tr("The submission records cannot be kept: Qt's SQLite driver is not installed."));
    const QString notRegular = NotRegularDatabaseFile(FPath);
    if (!notRegular.isEmpty())
        return Fail(tr("The submission records \"%1\" cannot be used: %2")
                        .arg(FPath, NotRegularFileText(notRegular)));
    // Must be asked before PrepareDatabaseFile, which creates the file; afterwards a new database
    // could not be told from an old one, and the clean-up below depends on the difference.
    const bool existed = QFile::exists(FPath);
    PrepareDatabaseFile(FPath);
    // Set before the connection is opened because PrepareSchema and Close find it by this name.
    FConnection = NewConnectionName();
    QString error;
    {
        // The handle lives in a block of its own: Close removes the connection, which Qt expects
        // only once no handle to it is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        db.setDatabaseName(FPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        error = db.open() ? PrepareSchema() : ErrorText(db.lastError());
    }
    // A started check holds for this opening only.
    FStartedCheck = {};
    // PrepareSchema reports a later version by setting FReadOnly without an error; up to here the
    // file was open for writing.
    if (error.isEmpty() && FReadOnly) {
        // Read again with the file opened read-only: nothing of this run can change it.
        Close();
        FConnection = NewConnectionName();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        db.setDatabaseName(FPath);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        if (db.open()) {
            FOpen = true;
            FReadOnly = true;
            return Fail(
                tr("The submission records \"%1\" were written by a later version of Quillon: they are "
                   "shown, and nothing is recorded in this run.")
                    .arg(FPath));
        }
        error = ErrorText(db.lastError());
    }
    if (error.isEmpty()) {
        FOpen = true;
        return {};
    }
    // The connection goes first, then the files: a database that this call created and could not
    // set up is not left behind half made. One that existed before stays.
    Close();
    if (!existed)
        RemoveDatabaseFiles(FPath);
    // The reason ends the sentence shown to the user; SQLite's texts come without a full stop,
    // those of PrepareSchema mostly with one.
    if (!error.endsWith(QLatin1Char('.')))
        error += QLatin1Char('.');
    return Fail(tr("The submission records \"%1\" cannot be used: %2").arg(FPath, error));
}

namespace {

// The first value of a statement's first row, or nothing when it fails.
std::optional<QVariant> FirstValue(const QSqlDatabase& db, const QString& sql, QString* error = nullptr)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql) || !query.next()) {
        if (error)
            *error = ErrorText(query.lastError());
        return std::nullopt;
    }
    return query.value(0);
}

// PRAGMA quick_check's answer: "ok" or what is damaged; nothing, with the error, when it gives none.
std::optional<QString> QuickCheck(const QSqlDatabase& db, QString* error = nullptr)
{
    const std::optional<QVariant> answer = FirstValue(db, QStringLiteral("PRAGMA quick_check"), error);
    return answer ? std::optional<QString>(answer->toString()) : std::nullopt;
}

// The same on a read-only connection of its own: for a thread of its own. Nothing when it gives none (a file
// missing or not regular, a connection refused), and the one who asked checks again.
std::optional<QString> QuickCheckAlone(const QString& path)
{
    // A read-only connection could not create a missing file, and the regular-file test is
    // repeated because this may run before Open has made it.
    if (!QFile::exists(path) || !NotRegularDatabaseFile(path).isEmpty())
        return std::nullopt;
    // Qt allows a connection to be used only in the thread that made it, so the check cannot
    // borrow the one of the records.
    const QString connection = NewConnectionName();
    std::optional<QString> answer;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        if (db.open()) {
            // The check reads every page: mapped, it reads them without a system call each.
            FirstValue(db, QStringLiteral("PRAGMA mmap_size=%1").arg(CheckMapBytes));
            answer = QuickCheck(db);
            db.close();
        }
    }
    // Only after the block above, when the handle is gone; the answer was copied out of it.
    QSqlDatabase::removeDatabase(connection);
    return answer;
}

QStringList ColumnsOf(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    QStringList columns;
    if (query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        while (query.next())
            columns.append(query.value(1).toString());
    return columns;
}

// ---- The directory checks' table ----
bool HoldsTheCheckTable(const QSqlDatabase& db, int version)
{
    // Files of versions 1 to 3 do not have the table yet; the upgrade adds it, so its absence says
    // nothing against them.
    if (version < DirectoryChecksVersion)
        return true;
    const QStringList columns = ColumnsOf(db, QStringLiteral("DirectoryCheck"));
    for (const char* wanted : {"DirectoryTitle", "DirectoryURL", "Result", "MovedTo", "Checked"})
        if (!columns.contains(QLatin1String(wanted)))
            return false;
    return true;
}
// ---- end of the directory checks' table ----

// Whether the tables this program writes are there, each with at least its columns.
bool HoldsTheTables(const QSqlDatabase& db, int version)
{
    // The columns of version 1; what is asked for grows with the file's version. A file of version
    // 2 must have these six and the FillSite table, but neither the columns added below nor
    // Sending.
    QStringList submission{"Project", "DirectoryTitle", "DirectoryURL", "Status", "Changed", "Note"};
    if (version >= 3)
        submission << "Submitted"
                   << "ListingURL"
                   << "TitleUsed"
                   << "DescriptionUsed"
                   << "KeywordsUsed";
    const QStringList fillSite{"DirectoryTitle", "DirectoryURL", "Site"};
    const QStringList sending{"Project", "DirectoryTitle", "DirectoryURL", "Sent",
                              "Title",   "Description",    "Keywords"};
    // Looks only for missing columns. Extra ones are accepted, so a file of a later version that
    // added some still passes and can be shown.
    const auto holds = [&](const QString& table, const QStringList& wanted) {
        const QStringList columns = ColumnsOf(db, table);
        return std::all_of(wanted.begin(), wanted.end(),
                           [&](const QString& c) { return columns.contains(c); });
    };
    return holds(QStringLiteral("Submission"), submission) &&
           (version < 2 || holds(QStringLiteral("FillSite"), fillSite)) &&
           (version < 3 || holds(QStringLiteral("Sending"), sending)) && HoldsTheCheckTable(db, version);
}

} // namespace

// Checks that the file is this program's database (or a new, empty one) and whole before anything is written
// to it: a file of another program or a damaged one is left exactly as it is. Then it switches the file to
// write-ahead logging and creates or upgrades the tables, a file with records copied aside first. A file of
// a later version is opened read-only.
QString TSubmissionRecords::PrepareSchema()
{
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QString error;
    // SQLite reads the file only with the first statement, so a file that is no database at all
    // opens without complaint and fails here.
    const std::optional<QVariant> application =
        FirstValue(db, QStringLiteral("PRAGMA application_id"), &error);
    const std::optional<QVariant> userVersion = FirstValue(db, QStringLiteral("PRAGMA user_version"), &error);
    const std::optional<QVariant> tables =
        FirstValue(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &error);
    if (!application || !userVersion || !tables)
        return tr("it is not a database Quillon can read (%1).").arg(error);
    const int version = userVersion->toInt();
    // An empty file answers 0 to all three questions. Tables without a version, or a version
    // without tables, are not fresh and have to pass the tests below.
    const bool fresh = tables->toInt() == 0 && version == 0 && application->toInt() == 0;
    if (!fresh) {
        const int id = application->toInt();
        // An id of 0 is let through for the first version's files, so the version and the table
        // columns must then tell whose file it is.
        if ((id != 0 && id != ApplicationId) || version == 0 || !HoldsTheTables(db, version))
            return tr("it is a database of another program.");
        // The check reads the whole file, so it comes after the quick questions about whose file
        // it is.
        const std::optional<QString> check = CheckAnswer(db, &error);
        if (!check)
            return tr("it is damaged (%1).").arg(error);
        if (*check != QLatin1String("ok"))
            return tr("it is damaged (%1).").arg(check->section(QLatin1Char('\n'), 1, 1).left(160));
        // No error: the caller sees FReadOnly and opens the file again for reading only. Returning
        // here also keeps the journal mode and the tables of the later version untouched.
        if (version > SchemaVersion) {
            FReadOnly = true;
            return {};
        }
    }
    if (!fresh && version < SchemaVersion) {
        // The file as it was, beside it, before the upgrade changes it.
        FirstValue(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // The copy reads the database file alone, which is why the checkpoint above first brings
        // in what the -wal file holds. If the copy fails, the function returns before the upgrade
        // has changed a table.
        try {
            QFile file(FPath);
            if (!file.open(QIODevice::ReadOnly))
                return file.errorString();
            WriteFileAtomically(UpgradeCopyPath(version), file.readAll());
        } catch (const EQuillonError& copyFailed) {
            return copyFailed.Message();
        }
    }
    // The journal mode cannot be changed inside a transaction, so this comes before the tables are
    // made.
    if (!FirstValue(db, QStringLiteral("PRAGMA journal_mode=WAL"), &error))
        return error;
    // SQLite may answer the switch with the mode still in force instead of an error, so the mode
    // is asked for again and compared.
    if (FirstValue(db, QStringLiteral("PRAGMA journal_mode"))
            .value_or(QVariant())
            .toString()
            .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return tr("it cannot be written.");
    // A change is on the disk once its transaction ends, so a crash loses at most the change being made.
    QSqlQuery query(db);
    // This setting belongs to the connection and is not kept in the file, so it is made at each
    // opening, also when no upgrade follows.
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return ErrorText(query.lastError());
    if (version == SchemaVersion)
        return {};
    // All steps and both marks share one transaction: a failure in the middle leaves the file at
    // its old version with its old tables, and the next opening starts the upgrade afresh.
    const bool created = InTransaction(tr("create the tables"), [&](const QSqlDatabase& target) {
        QSqlQuery create(target);
        // A file of version 2 runs SchemaSteps[2] and SchemaSteps[3]; a fresh one starts at 0 and
        // runs all four.
        for (int step = version; step < SchemaVersion; ++step)
            for (const char* statement : SchemaSteps[size_t(step)])
                if (!create.exec(QLatin1String(statement)))
                    return create;
        if (!create.exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId)))
            return create;
        create.exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion));
        return create;
    });
    return created ? QString() : FLastError;
}

// Meant to be called before Open, so that the long check runs while the program does other work.
// The path is copied for the thread, which uses nothing else of this object. Dropping the result
// of std::async waits for its thread, so replacing or clearing a running check blocks until it is
// done.
void TSubmissionRecords::StartCheck()
{
    try {
        // Starting a thread can throw; then there is no started check and CheckAnswer does the
        // work itself.
        FStartedCheck = std::async(std::launch::async, QuickCheckAlone, FPath);
    } catch (const std::exception&) {
        FStartedCheck = {};
    }
}

// Waits for the started check if there is one. get() empties the future, so the answer serves
// once. When that check gave no answer or threw, the check runs here on the open connection; only
// this second way fills in the error.
std::optional<QString> TSubmissionRecords::CheckAnswer(const QSqlDatabase& db, QString* error)
{
    if (FStartedCheck.valid()) {
        try {
            if (std::optional<QString> answer = FStartedCheck.get())
                return answer;
        } catch (const std::exception&) {
        }
    }
    return QuickCheck(db, error);
}

QString TSubmissionRecords::UpgradeCopyPath(int version) const
{
    // Drops the three characters of ".db": "Submissions.db" at version 2 gives
    // "Submissions-version2.db". The file name must keep an ending of that length.
    QString path = FPath;
    path.chop(3);
    return path + QStringLiteral("-version%1.db").arg(version);
}

// Can be called at any time, also twice or after a failed opening: an empty connection name means
// there is nothing to close. The open connection counts here, not FOpen, which is not yet set
// while Open is at work.
void TSubmissionRecords::Close()
{
    FOpen = false;
    if (FConnection.isEmpty())
        return;
    {
        // In a block so that the handle is gone before removeDatabase, which would otherwise warn
        // that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(FConnection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(FConnection);
    FConnection.clear();
}

namespace {

// The parts of a record one change sets; what is not given stays as it is.
struct TRecordChange
{
    // Not given and empty are different: no Note leaves the stored note alone, an empty Note
    // clears it.
    std::optional<TSubmissionStatus> Status;
    std::optional<QString> Note;
    std::optional<QString> ListingURL;
};

// Writes the parts of a record that are given, creating the record when there is none, then drops a record
// that has come to say nothing (Not submitted, no note, no listing). The time of the status change moves only
// when the status does. A status set to Submitted by hand makes its time the first sending when none is
// known; Not submitted forgets it.
QSqlQuery Upsert(const QSqlDatabase& db, const QString& project, const TSubmissionDirectory& directory,
                 const TRecordChange& change, const QString& when)
{
    // In the update, excluded names the row that the insert would have written, and a bare column
    // name the stored row. All right-hand sides see the row as it was, so the order of the
    // assignments does not matter.
    QStringList sets;
    // From Submitted to Approved, Changed moves and Submitted stays. From no record to Approved,
    // Submitted stays empty, as nobody knows when the form was sent. Setting Approved again
    // changes neither time.
    if (change.Status)
        sets << QStringLiteral(
                    "Changed = CASE WHEN Status = excluded.Status THEN Changed ELSE excluded.Changed "
                    "END")
             << QStringLiteral("Status = excluded.Status")
             << QStringLiteral("Submitted = CASE WHEN excluded.Status = 0 THEN '' WHEN Submitted = '' THEN "
                               "excluded.Submitted ELSE Submitted END");
    if (change.Note)
        sets << QStringLiteral("Note = excluded.Note");
    if (change.ListingURL)
        sets << QStringLiteral("ListingURL = excluded.ListingURL");
    // DO UPDATE SET needs at least one assignment, so a change that gives nothing sets the note to
    // itself.
    if (sets.isEmpty())
        sets << QStringLiteral("Note = Note");
    // The fallback matters only for a new record: an existing one keeps its status, because Status
    // is assigned only when the change gives one.
    const TSubmissionStatus status = change.Status.value_or(TSubmissionStatus::NotSubmitted);
    QVariantHash values = KeyValues(project, directory);
    values.insert(QStringLiteral("status"), int(status));
    values.insert(QStringLiteral("changed"), when);
    // Only a status of Submitted offers its time as the first sending; for the others the CASE
    // above finds an empty text and has nothing to fill in.
    values.insert(QStringLiteral("submitted"), status == TSubmissionStatus::Submitted ? when : QString());
    values.insert(QStringLiteral("note"), change.Note.value_or(QString()));
    values.insert(QStringLiteral("listing"), change.ListingURL.value_or(QString()));
    QSqlQuery write = Statement(
        db,
        QStringLiteral("INSERT INTO Submission (Project, DirectoryTitle, DirectoryURL, Status, Changed, "
                       "Note, Submitted, ListingURL) VALUES (:project, :title, :url, :status, "
                       ":changed, :note, :submitted, :listing) ON CONFLICT (Project, DirectoryTitle, "
                       "DirectoryURL) DO UPDATE SET %1")
            .arg(sets.join(QStringLiteral(", "))),
        values);
    if (!write.exec())
        return write;
    // An empty note for a directory without a record first inserts a row and loses it again here,
    // so the table holds no blank records. Rows in Sending are not touched. The 0 is NotSubmitted.
    QSqlQuery tidy =
        Statement(db,
                  QStringLiteral("DELETE FROM Submission WHERE Project = :project AND "
                                 "DirectoryTitle = :title AND DirectoryURL = :url AND Status = 0 "
                                 "AND Note = '' AND ListingURL = ''"),
                  KeyValues(project, directory));
    tidy.exec();
    return tidy;
}

// The result of exec() is not returned on its own: the query carries the error, and callers ask
// lastError() before they go on.
QSqlQuery RunStatement(const QSqlDatabase& db, const QString& sql, const QVariantHash& values)
{
    QSqlQuery query = Statement(db, sql, values);
    query.exec();
    return query;
}

// Reads by position, so the numbers must follow the order in RecordColumns. Sendings stays empty;
// they come from another table and the callers add them.
TSubmissionRecord RecordOfRow(const QSqlQuery& query)
{
    TSubmissionRecord record;
    record.Project = query.value(0).toString();
    record.Directory = {query.value(1).toString(), query.value(2).toString()};
    record.Status = StatusOf(query.value(3).toInt());
    record.Changed = TimeOfText(query.value(4).toString());
    record.Note = query.value(5).toString();
    record.Submitted = TimeOfText(query.value(6).toString());
    record.ListingURL = query.value(7).toString();
    record.Lines = {query.value(8).toString(), query.value(9).toString(), query.value(10).toString()};
    return record;
}

// Ends in a space because each caller appends its WHERE clause directly.
constexpr auto RecordColumns =
    "SELECT Project, DirectoryTitle, DirectoryURL, Status, Changed, Note, Submitted, "
    "ListingURL, TitleUsed, DescriptionUsed, KeywordsUsed FROM Submission ";

// Both tables take the three lines under these names, although Sending calls its columns Title,
// Description and Keywords.
void BindLines(QVariantHash& values, const TSubmissionLines& lines)
{
    values.insert(QStringLiteral("titleUsed"), lines.Title);
    values.insert(QStringLiteral("descriptionUsed"), lines.Description);
    values.insert(QStringLiteral("keywordsUsed"), lines.Keywords);
}

// The record exactly as given, replacing what is stored.
QSqlQuery WriteWholeRecord(const QSqlDatabase& db, const TSubmissionRecord& record)
{
    // OR REPLACE deletes the old row and inserts a new one, so nothing of the old row survives;
    // that is why each column is given here. An unknown Changed becomes the present time, an
    // unknown Submitted stays empty.
    QVariantHash values = KeyValues(record.Project, record.Directory);
    values.insert(QStringLiteral("status"), int(record.Status));
    values.insert(QStringLiteral("changed"), TimeText(record.Changed));
    values.insert(QStringLiteral("note"), record.Note);
    values.insert(QStringLiteral("submitted"), OptionalTimeText(record.Submitted));
    values.insert(QStringLiteral("listing"), record.ListingURL);
    BindLines(values, record.Lines);
    return RunStatement(
        db,
        QStringLiteral("INSERT OR REPLACE INTO Submission (Project, DirectoryTitle, DirectoryURL, "
                       "Status, Changed, Note, Submitted, ListingURL, TitleUsed, DescriptionUsed, "
                       "KeywordsUsed) VALUES (:project, :title, :url, :status, :changed, :note, "
                       ":submitted, :listing, :titleUsed, :descriptionUsed, :keywordsUsed)"),
        values);
}

// The time is part of the key, so the same sending added twice is kept once, with the lines first
// stored and without an error. RestoreRecords can therefore add sendings that are still there.
QSqlQuery AddSending(const QSqlDatabase& db, const QString& project, const TSubmissionDirectory& directory,
                     const TSubmissionSending& sending)
{
    QVariantHash values = KeyValues(project, directory);
    values.insert(QStringLiteral("sent"), TimeText(sending.Sent));
    BindLines(values, sending.Lines);
    return RunStatement(
        db,
        QStringLiteral("INSERT OR IGNORE INTO Sending (Project, DirectoryTitle, DirectoryURL, "
                       "Sent, Title, Description, Keywords) VALUES (:project, :title, :url, "
                       ":sent, :titleUsed, :descriptionUsed, :keywordsUsed)"),
        values);
}

// The statement made for each table keyed by directory, one after another; the first that fails ends it.
template <typename TStatementOf>
QSqlQuery RunOnDirectoryTables(const QSqlDatabase& db, TStatementOf statementOf, const QVariantHash& values)
{
    // The tables without a project in common use: each has DirectoryTitle and DirectoryURL, so one
    // set of values fits all three statements. DirectoryCheck is left out; TDirectoryChecks looks
    // after it through its own connection.
    QSqlQuery last(db);
    for (const char* table : {"Submission", "Sending", "FillSite"}) {
        last = RunStatement(db, statementOf(table), values);
        if (last.lastError().isValid())
            break;
    }
    return last;
}

// The time stands at position first and the three lines follow it: first is 0 in SendingsOf and 2
// in ProjectRecords, where title and address come before.
TSubmissionSending SendingOfRow(const QSqlQuery& query, int first)
{
    return {TimeOfText(query.value(first).toString()),
            {query.value(first + 1).toString(), query.value(first + 2).toString(),
             query.value(first + 3).toString()}};
}

} // namespace

// Status and note change together or not at all; a stored listing address stays, and so does the
// history of sendings.
bool TSubmissionRecords::SetRecord(const QString& project, const TSubmissionDirectory& directory,
                                   TSubmissionStatus status, const QString& note, const QDateTime& when)
{
    return InTransaction(tr("record the submission"), [&](const QSqlDatabase& db) {
        return Upsert(db, project, directory, {status, note, std::nullopt}, TimeText(when));
    });
}

// Setting the status to Not submitted also drops the record when it has neither note nor listing.
bool TSubmissionRecords::SetStatus(const QString& project, const TSubmissionDirectory& directory,
                                   TSubmissionStatus status, const QDateTime& when)
{
    return InTransaction(tr("record the status"), [&](const QSqlDatabase& db) {
        return Upsert(db, project, directory, {status, std::nullopt, std::nullopt}, TimeText(when));
    });
}

// The time counts only when the note creates the record; on an existing one Changed stays, since
// the status does not move.
bool TSubmissionRecords::SetNote(const QString& project, const TSubmissionDirectory& directory,
                                 const QString& note, const QDateTime& when)
{
    return InTransaction(tr("record the note"), [&](const QSqlDatabase& db) {
        return Upsert(db, project, directory, {std::nullopt, note, std::nullopt}, TimeText(when));
    });
}

bool TSubmissionRecords::SetStatuses(const QString& project, const QList<TSubmissionDirectory>& directories,
                                     TSubmissionStatus status, const QDateTime& when)
{
    // Taken once, so that all the directories get the same time even when none was given.
    const QString time = TimeText(when);
    return InTransaction(tr("record the statuses"), [&](const QSqlDatabase& db) {
        // An empty list leaves this query unused and without an error, so the call succeeds and
        // changes nothing.
        QSqlQuery last(db);
        for (const TSubmissionDirectory& directory : directories) {
            last = Upsert(db, project, directory, {status, std::nullopt, std::nullopt}, time);
            // The failing query must be the one returned: then the statuses already written in
            // this call are rolled back too.
            if (last.lastError().isValid())
                break;
        }
        return last;
    });
}

// Status, note and listing address reach the record in one write, so an answer is never stored in
// part.
bool TSubmissionRecords::SetAnswer(const QString& project, const TSubmissionDirectory& directory,
                                   const TSubmissionAnswer& answer, const QDateTime& when)
{
    return InTransaction(tr("record the answer"), [&](const QSqlDatabase& db) {
        return Upsert(db, project, directory, {answer.Status, answer.Note, answer.ListingURL},
                      TimeText(when));
    });
}

// Does two things in one transaction: adds the sending to the history, and makes or completes the
// record without overruling a status that is already there. The result tells which of the two
// cases it was.
TSendingOutcome TSubmissionRecords::RecordSending(const QString& project,
                                                  const TSubmissionDirectory& directory,
                                                  const TSubmissionLines& lines, const QDateTime& when)
{
    // One text serves as the history's key and as the record's times; made twice from an invalid
    // time, the two could differ by milliseconds.
    const QString time = TimeText(when);
    TSendingOutcome outcome = TSendingOutcome::Failed;
    const bool stored = InTransaction(tr("record the submission"), [&](const QSqlDatabase& db) {
        QSqlQuery before =
            RunStatement(db,
                         QStringLiteral("SELECT Status FROM Submission WHERE Project = :project "
                                        "AND DirectoryTitle = :title AND DirectoryURL = :url"),
                         KeyValues(project, directory));
        if (before.lastError().isValid())
            return before;
        // Must be read before the write below, which changes the status. A record that holds only
        // a note has status 0 and counts as not yet recorded.
        const bool statusRecorded = before.next() && before.value(0).toInt() != 0;
        outcome = statusRecorded ? TSendingOutcome::AddedToHistory : TSendingOutcome::Recorded;
        // The text goes back to a time and is written as the same text again, so Sent matches
        // Submitted exactly on a first sending.
        QSqlQuery history = AddSending(db, project, directory, {TimeOfText(time), lines});
        if (history.lastError().isValid())
            return history;
        QVariantHash values = KeyValues(project, directory);
        values.insert(QStringLiteral("when"), time);
        BindLines(values, lines);
        // A record with only a note goes to status 1 with both times and the lines set, and keeps
        // its note. An approved record sent again keeps status, times and lines. One approved by
        // hand, with no first sending known, keeps its status and Changed but gains Submitted and
        // the lines.
        return RunStatement(
            db,
            QStringLiteral(
                "INSERT INTO Submission (Project, DirectoryTitle, DirectoryURL, Status, Changed, Note, "
                "Submitted, "
                "ListingURL, TitleUsed, DescriptionUsed, KeywordsUsed) VALUES (:project, :title, :url, 1, "
                ":when, "
                "'', :when, '', :titleUsed, :descriptionUsed, :keywordsUsed) ON CONFLICT (Project, "
                "DirectoryTitle, DirectoryURL) DO UPDATE SET "
                "Changed = CASE WHEN Status = 0 THEN excluded.Changed ELSE Changed END, "
                "Status = CASE WHEN Status = 0 THEN 1 ELSE Status END, "
                "TitleUsed = CASE WHEN Submitted = '' THEN excluded.TitleUsed ELSE TitleUsed END, "
                "DescriptionUsed = CASE WHEN Submitted = '' THEN excluded.DescriptionUsed ELSE "
                "DescriptionUsed "
                "END, "
                "KeywordsUsed = CASE WHEN Submitted = '' THEN excluded.KeywordsUsed ELSE KeywordsUsed END, "
                "Submitted = CASE WHEN Submitted = '' THEN excluded.Submitted ELSE Submitted END"),
            values);
    });
    // The outcome was chosen before the writes, so it holds only if the transaction went through.
    return stored ? outcome : TSendingOutcome::Failed;
}

// Undoes RecordSending. The caller passes the record as it was before, from Record(), and the same
// valid time that the sending was given; with another time the history row would not be found and
// would remain.
bool TSubmissionRecords::TakeBackSending(const TSubmissionRecord& before, const QDateTime& sent)
{
    return InTransaction(tr("take the record back"), [&](const QSqlDatabase& db) {
        QVariantHash values = KeyValues(before.Project, before.Directory);
        values.insert(QStringLiteral("sent"), TimeText(sent));
        QSqlQuery removed = RunStatement(db,
                                         QStringLiteral("DELETE FROM Sending WHERE Project = :project AND "
                                                        "DirectoryTitle = :title AND DirectoryURL = :url AND "
                                                        "Sent = :sent"),
                                         values);
        if (removed.lastError().isValid())
            return removed;
        // A stored record has a time of change, while the blank one that Record() gives for a
        // missing record has none. That tells whether to write the old record back or to delete
        // the one the sending made.
        if (before.Changed.isValid())
            return WriteWholeRecord(db, before);
        return RunStatement(db,
                            QStringLiteral("DELETE FROM Submission WHERE Project = :project AND "
                                           "DirectoryTitle = :title AND DirectoryURL = :url"),
                            KeyValues(before.Project, before.Directory));
    });
}

// The records must carry their sendings, as Record() gives them or ProjectRecords with
// TSendings::With; otherwise the records come back without their history. Sendings now in the
// table are not removed.
bool TSubmissionRecords::RestoreRecords(const QList<TSubmissionRecord>& records)
{
    // Nothing to restore succeeds even when the database is not open.
    if (records.isEmpty())
        return true;
    return InTransaction(tr("bring the records back"), [&](const QSqlDatabase& db) {
        QSqlQuery last(db);
        for (const TSubmissionRecord& record : records) {
            last = WriteWholeRecord(db, record);
            // Stops at the first error and keeps that query in last, so that the test after the
            // loop ends the outer loop as well.
            for (int i = 0; i < record.Sendings.size() && !last.lastError().isValid(); ++i)
                last = AddSending(db, record.Project, record.Directory, record.Sendings.at(i));
            if (last.lastError().isValid())
                break;
        }
        return last;
    });
}

// Oldest first. Also finds sendings whose record has since been dropped, as the history is a table
// of its own.
QList<TSubmissionSending> TSubmissionRecords::SendingsOf(const QString& project,
                                                         const TSubmissionDirectory& directory) const
{
    QList<TSubmissionSending> sendings;
    QSqlQuery query =
        RunStatement(QSqlDatabase::database(FConnection, false),
                     QStringLiteral("SELECT Sent, Title, Description, Keywords FROM Sending WHERE "
                                    "Project = :project AND DirectoryTitle = :title AND "
                                    "DirectoryURL = :url ORDER BY Sent"),
                     KeyValues(project, directory));
    while (query.next())
        sendings.append(SendingOfRow(query, 0));
    return sendings;
}

// Does not tell a missing record from a failed reading: both give a blank record with only project
// and directory set. An invalid Changed marks it, which TakeBackSending relies on.
TSubmissionRecord TSubmissionRecords::Record(const QString& project,
                                             const TSubmissionDirectory& directory) const
{
    if (FOpen) {
        QSqlQuery query =
            RunStatement(QSqlDatabase::database(FConnection, false),
                         QLatin1String(RecordColumns) +
                             QLatin1String("WHERE Project = :project AND DirectoryTitle = :title "
                                           "AND DirectoryURL = :url"),
                         KeyValues(project, directory));
        if (query.next()) {
            TSubmissionRecord record = RecordOfRow(query);
            record.Sendings = SendingsOf(project, directory);
            return record;
        }
    }
    TSubmissionRecord none;
    none.Project = project;
    none.Directory = directory;
    return none;
}

// Gives an empty list both for a project without records and when the database is not open;
// IsOpen-like questions cannot be answered from the result.
QList<TSubmissionRecord> TSubmissionRecords::ProjectRecords(const QString& project, TSendings sendings) const
{
    QList<TSubmissionRecord> records;
    if (!FOpen)
        return records;
    QSqlQuery query =
        RunStatement(QSqlDatabase::database(FConnection, false),
                     QLatin1String(RecordColumns) +
                         QLatin1String("WHERE Project = :project ORDER BY DirectoryTitle, DirectoryURL"),
                     {{QStringLiteral("project"), project}});
    while (query.next())
        records.append(RecordOfRow(query));
    if (sendings == TSendings::With && !records.isEmpty()) {
        // One further query for the whole project, grouped by directory, instead of one per
        // record; the rows arrive in time order, and so do the lists.
        QHash<TSubmissionDirectory, QList<TSubmissionSending>> history;
        QSqlQuery sent = RunStatement(QSqlDatabase::database(FConnection, false),
                                      QStringLiteral("SELECT DirectoryTitle, DirectoryURL, Sent, Title, "
                                                     "Description, Keywords FROM Sending WHERE Project = "
                                                     ":project ORDER BY DirectoryTitle, DirectoryURL, Sent"),
                                      {{QStringLiteral("project"), project}});
        while (sent.next())
            history[{sent.value(0).toString(), sent.value(1).toString()}].append(SendingOfRow(sent, 2));
        // A record without sendings gets an empty list. Sendings of a directory that has no record
        // find no place and are left out.
        for (TSubmissionRecord& record : records)
            record.Sendings = history.value(record.Directory);
    }
    return records;
}

// Counts in the database without loading the records; the three statuses are those for which
// WasSubmitted is true.
int TSubmissionRecords::SubmittedCount(const QString& project) const
{
    if (!FOpen)
        return 0;
    QSqlQuery query =
        RunStatement(QSqlDatabase::database(FConnection, false),
                     QStringLiteral("SELECT count(*) FROM Submission WHERE Project = :project AND "
                                    "Status IN (:submitted, :approved, :rejected)"),
                     {{QStringLiteral("project"), project},
                      {QStringLiteral("submitted"), int(TSubmissionStatus::Submitted)},
                      {QStringLiteral("approved"), int(TSubmissionStatus::Approved)},
                      {QStringLiteral("rejected"), int(TSubmissionStatus::Rejected)}});
    return query.next() ? query.value(0).toInt() : 0;
}

// A rename onto a name that still has records (left by a deletion made while the records were not open)
// replaces them: the records of the renamed project or directory are the ones that are true now.
bool TSubmissionRecords::RenameProject(const QString& oldName, const QString& newName)
{
    // With equal names there is nothing to move, and the call succeeds even when the records are
    // not open.
    if (oldName == newName)
        return true;
    const QVariantHash names{{QStringLiteral("old"), oldName}, {QStringLiteral("new"), newName}};
    return InTransaction(tr("rename the project's records"), [&](const QSqlDatabase& db) {
        // Only rows with the same key are replaced. If the old name has directory X and the new
        // one X and Y, the new name ends with the old name's X and its own Y.
        QSqlQuery renamed = RunStatement(
            db, QStringLiteral("UPDATE OR REPLACE Submission SET Project = :new WHERE Project = :old"),
            names);
        if (renamed.lastError().isValid())
            return renamed;
        return RunStatement(
            db, QStringLiteral("UPDATE OR REPLACE Sending SET Project = :new WHERE Project = :old"), names);
    });
}

// Title and address are the key of a directory, so editing either in the list must be followed by
// this, or its records no longer match. It covers the records of all projects, the history and the
// allowed sites.
bool TSubmissionRecords::ChangeDirectory(const TSubmissionDirectory& oldDirectory,
                                         const TSubmissionDirectory& newDirectory)
{
    if (oldDirectory == newDirectory)
        return true;
    const QVariantHash keys{{QStringLiteral("oldTitle"), oldDirectory.Title},
                            {QStringLiteral("oldURL"), oldDirectory.URL},
                            {QStringLiteral("newTitle"), newDirectory.Title},
                            {QStringLiteral("newURL"), newDirectory.URL}};
    // A table name cannot be bound, so it goes into the text; the names come from the fixed list
    // in RunOnDirectoryTables.
    const auto move = [](const char* table) {
        return QStringLiteral("UPDATE OR REPLACE %1 SET DirectoryTitle = :newTitle, DirectoryURL = :newURL "
                              "WHERE DirectoryTitle = :oldTitle AND DirectoryURL = :oldURL")
            .arg(QLatin1String(table));
    };
    return InTransaction(tr("move the directory's records"),
                         [&](const QSqlDatabase& db) { return RunOnDirectoryTables(db, move, keys); });
}

// Records and history go together. The allowed sites stay: they belong to directories, not to a
// project.
bool TSubmissionRecords::DeleteProject(const QString& project)
{
    return InTransaction(tr("delete the project's records"), [&](const QSqlDatabase& db) {
        QSqlQuery deleted =
            RunStatement(db, QStringLiteral("DELETE FROM Submission WHERE Project = :project"),
                         {{QStringLiteral("project"), project}});
        if (deleted.lastError().isValid())
            return deleted;
        return RunStatement(db, QStringLiteral("DELETE FROM Sending WHERE Project = :project"),
                            {{QStringLiteral("project"), project}});
    });
}

bool TSubmissionRecords::DeleteDirectory(const TSubmissionDirectory& directory)
{
    // No project in the key: the directory's rows go for all projects at once.
    const QVariantHash keys{{QStringLiteral("title"), directory.Title},
                            {QStringLiteral("url"), directory.URL}};
    const auto remove = [](const char* table) {
        return QStringLiteral("DELETE FROM %1 WHERE DirectoryTitle = :title AND DirectoryURL = :url")
            .arg(QLatin1String(table));
    };
    return InTransaction(tr("delete the directory's records"),
                         [&](const QSqlDatabase& db) { return RunOnDirectoryTables(db, remove, keys); });
}

// Answers from this run's memory or from the database, never from both: sites kept while the
// records were closed are not seen once they are open.
QStringList TSubmissionRecords::FillSites(const TSubmissionDirectory& directory) const
{
    if (!FOpen)
        return FFillSitesThisRun.value(directory);
    QStringList sites;
    QSqlQuery query = RunStatement(
        QSqlDatabase::database(FConnection, false),
        QStringLiteral("SELECT Site FROM FillSite WHERE DirectoryTitle = :title AND DirectoryURL = :url "
                       "ORDER BY Site"),
        {{QStringLiteral("title"), directory.Title}, {QStringLiteral("url"), directory.URL}});
    while (query.next())
        sites.append(query.value(0).toString());
    return sites;
}

bool TSubmissionRecords::AllowFillSite(const TSubmissionDirectory& directory, const QString& site)
{
    // Without a database the permission holds for this object's lifetime and the call still
    // succeeds. With a file opened read-only, InTransaction refuses instead and nothing is kept.
    if (!FOpen) {
        QStringList& sites = FFillSitesThisRun[directory];
        if (!sites.contains(site))
            sites.append(site);
        return true;
    }
    return InTransaction(tr("keep the site for the directory"), [&](const QSqlDatabase& db) {
        // Allowing a site a second time changes nothing and succeeds, because the site is part of
        // the key.
        return RunStatement(
            db,
            QStringLiteral("INSERT OR IGNORE INTO FillSite (DirectoryTitle, DirectoryURL, Site) "
                           "VALUES (:title, :url, :site)"),
            {{QStringLiteral("title"), directory.Title},
             {QStringLiteral("url"), directory.URL},
             {QStringLiteral("site"), site}});
    });
}
