/*
 * Keeps, in one SQLite file, what became of each project's submission to each directory and the
 * extra sites allowed for a directory, and writes a project's report as CSV. Open() checks the
 * file, has PrepareSchema() create or upgrade the tables and then sets FOpen; until then the reads
 * give empty or default answers. Changes to the tables pass through InTransaction(), which refuses
 * them while the database is closed or read-only and leaves the reason in FLastError. The
 * connection is held by its name alone, FConnection, so that Close() can drop it.
 */
#include "store/USubmissions.h"

#include "store/UCsv.h"
#include "store/UErrors.h"
#include "store/UGeneral.h"
#include "store/USafeSave.h"
#include "store/UUtils.h"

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
constexpr int SchemaVersion = 3;
// Marks the file as this program's ("QULN"); files of the first version have none.
constexpr int ApplicationId = 0x51554C4E;
// How long a change waits for another program that holds the database (a second Quillon on the same folder).
constexpr int BusyTimeoutMs = 2000;

// Indexed by the enum's number, so the order here must follow the enum. The strings are only
// marked for translation; SubmissionStatusName() translates them at run time, in the same context,
// so a change of language needs no new table.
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
// ---- The directory checks' table (TDirectoryChecks, store/UDirectoryChecks): a step of its own. ----
// The last check of each directory's address: its result, the address it moved to, and when.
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
// The version whose step creates the table above: SchemaSteps[2] leads from version 2 to 3.
// HoldsTheCheckTable() does not ask for the table in a file of a lower version.
constexpr int DirectoryChecksVersion = 3;
// ---- end of the directory checks' table ----

const std::array<std::vector<const char*>, SchemaVersion> SchemaSteps = {
    std::vector<const char*>(std::begin(CreateVersion1), std::end(CreateVersion1)),
    std::vector<const char*>(std::begin(CreateVersion2), std::end(CreateVersion2)),
    std::vector<const char*>(std::begin(CreateDirectoryChecks), std::end(CreateDirectoryChecks)),
};

QString TimeText(const QDateTime& when)
{
    // An invalid time means now. Stored times are UTC with milliseconds in one fixed format, which
    // RecordOfRow() reads back with the same format constant; the two must change together.
    return (when.isValid() ? when : QDateTime::currentDateTimeUtc()).toUTC().toString(Qt::ISODateWithMs);
}

TSubmissionStatus StatusOf(int number)
{
    // A number outside the enum, which a file of a later version might hold, reads as NotSubmitted
    // instead of becoming an enum value that StatusNames.at() would throw on.
    return number >= 0 && number < SubmissionStatusCount ? TSubmissionStatus(number)
                                                         : TSubmissionStatus::NotSubmitted;
}

QString NewConnectionName()
{
    // Qt keeps connections in a table for the whole process, and adding one under a name in use
    // replaces the other. The counter gives each opening a name of its own, also for several
    // objects or threads.
    static std::atomic<int> counter{0};
    return QStringLiteral("quillon-submissions-%1").arg(++counter);
}

QString ErrorText(const QSqlError& error)
{
    // The database's own words are preferred; an error that comes from Qt's driver layer may have
    // none, and then the combined text is used.
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// A null QString is bound as SQL NULL; every text column holds text, an empty one at least.
QVariant NotNull(const QVariant& value)
{
    // Without this, a default QString as a note would break the column's NOT NULL rule, and a key
    // compared with NULL would match no row at all.
    return value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                             : value;
}

// A prepared statement with its values bound by name.
QSqlQuery Statement(const QSqlDatabase& db, const QString& sql, const QVariantHash& values)
{
    QSqlQuery query(db);
    // The callers walk the rows with next() alone, so Qt need not cache them. This has to be set
    // before the query runs.
    query.setForwardOnly(true);
    query.prepare(sql);
    // The keys in values carry no colon: "project" is bound to :project. They must be the names
    // the statement uses.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), NotNull(it.value()));
    return query;
}

QVariantHash KeyValues(const QString& project, const TSubmissionDirectory& directory)
{
    return {{QStringLiteral("project"), project},
            {QStringLiteral("title"), directory.Title},
            {QStringLiteral("url"), directory.URL}};
}

constexpr std::array<const char*, 4> DatabaseFileSuffixes = {"", "-wal", "-shm", "-journal"};

void RemoveDatabaseFiles(const QString& path)
{
    for (const char* suffix : DatabaseFileSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

// SQLite would open the file a link names. The database and its companions must be regular files or absent.
QString NotRegularDatabaseFile(const QString& path)
{
    // lstat looks at the link itself, where stat would follow it. A name that cannot be examined,
    // as when the file is absent, passes here; the first name that exists and is no regular file
    // is returned, and an empty result means there is none.
    for (const char* suffix : DatabaseFileSuffixes) {
        const QString name = path + QLatin1String(suffix);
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
    // O_CREAT makes a missing file with mode 0600 and leaves the content of an existing one alone.
    // O_NOFOLLOW refuses a link in the last part of the path, and O_NONBLOCK keeps the call from
    // waiting should the name be a pipe. A failure is not reported here: opening the database
    // comes next and gives its own error.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::close(fd);
    for (const char* suffix : DatabaseFileSuffixes)
        RestrictUserFile(path + QLatin1String(suffix));
}

} // namespace

QString SubmissionStatusName(TSubmissionStatus status)
{
    return TSubmissionRecords::tr(StatusNames.at(size_t(status)));
}

bool WasSubmitted(TSubmissionStatus status)
{
    // An approval or a rejection implies that a submission was made, so both count.
    // SubmittedCount() names the same three statuses in its SQL; keep the two in step.
    return status == TSubmissionStatus::Submitted || status == TSubmissionStatus::Approved ||
           status == TSubmissionStatus::Rejected;
}

size_t qHash(const TSubmissionDirectory& directory, size_t seed) noexcept
{
    // Title and URL together identify a directory, as in the tables' keys. Equal directories must
    // hash alike, or lookups in FFillSitesThisRun and in the report's table would miss.
    return qHashMulti(seed, directory.Title, directory.URL);
}

// Only the path is worked out here; no file is touched before Open().
TSubmissionRecords::TSubmissionRecords(const QString& folder)
    : FPath(QDir(folder).filePath(QLatin1String(SubmissionsFileName)))
{
}

TSubmissionRecords::~TSubmissionRecords()
{
    Close();
}

QString TSubmissionRecords::Fail(const QString& reason)
{
    // The reason is stored for LastError() and also returned, so that Open() can record a failure
    // and return it in one statement.
    FLastError = reason;
    return reason;
}

// Runs the work, which returns its last query, in one transaction: committed when that query succeeded,
// rolled back otherwise. False with LastError() when anything failed.
template <typename TWork> bool TSubmissionRecords::InTransaction(const QString& what, TWork work)
{
    // The false keeps Qt from opening a closed connection by itself, so a closed database is
    // reported below.
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    // The connection is asked, not FOpen: PrepareSchema() creates the tables through this method
    // while Open() has yet to set FOpen.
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
    // Only the returned query is examined, so work that runs several statements must stop at the
    // first failure and return that query. An earlier error that is passed over would be committed
    // with the rest.
    const QSqlQuery last = work(db);
    if (last.lastError().isValid()) {
        Fail(tr("Cannot %1: %2").arg(what, ErrorText(last.lastError())));
        db.rollback();
        return false;
    }
    // A commit can still fail, for instance on a full disk. The transaction may then remain open,
    // and the rollback ends it so that the next change can begin its own.
    if (!db.commit()) {
        Fail(tr("Cannot %1: %2").arg(what, ErrorText(db.lastError())));
        db.rollback();
        return false;
    }
    return true;
}

// Gives an empty text when the records are open for reading and writing, and otherwise a message
// for the user. A message does not always mean closed: for a file of a later version the records
// are open for reading, with FOpen and FReadOnly both set.
QString TSubmissionRecords::Open()
{
    // A second call starts over: the old connection goes first, and the error and the read-only
    // mark of the last opening are cleared.
    Close();
    FLastError.clear();
    FReadOnly = false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return Fail(tr("The submission records cannot be kept: Qt's SQLite driver is not installed."));
    const QString notRegular = NotRegularDatabaseFile(FPath);
    if (!notRegular.isEmpty())
        return Fail(tr("The submission records \"%1\" cannot be used: %2")
                        .arg(FPath, NotRegularFileText(notRegular)));
    // This must be asked before PrepareDatabaseFile(), which creates a missing file. Asked later,
    // it would be true for a new file too, and a failed first opening would leave an empty
    // database behind.
    const bool existed = QFile::exists(FPath);
    PrepareDatabaseFile(FPath);
    FConnection = NewConnectionName();
    QString error;
    {
        // The block ends the life of this handle before Close() runs.
        // QSqlDatabase::removeDatabase() expects that no handle to the connection is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        db.setDatabaseName(FPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        error = db.open() ? PrepareSchema() : ErrorText(db.lastError());
    }
    // PrepareSchema() reports a later version by an empty error together with FReadOnly.
    if (error.isEmpty() && FReadOnly) {
        // Read again with the file opened read-only: nothing of this run can change it.
        Close();
        FConnection = NewConnectionName();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        db.setDatabaseName(FPath);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        // The later version is told as a message, although the opening worked. Reads go on as
        // usual, since they ask only FOpen, while InTransaction() turns every change down because
        // of FReadOnly.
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
    Close();
    // Files that this call created are taken away again, so the next attempt starts from nothing.
    // A file that was there before stays, whatever the error.
    if (!existed)
        RemoveDatabaseFiles(FPath);
    // PrepareSchema()'s own texts end with a full stop and those of SQLite or Qt often do not; the
    // message gets exactly one.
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
    // A statement that runs but yields no row counts as failed as well. The error text is written
    // only on failure, so one string can serve several calls in a row.
    if (!query.exec(sql) || !query.next()) {
        if (error)
            *error = ErrorText(query.lastError());
        return std::nullopt;
    }
    return query.value(0);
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
    const QStringList submission{"Project", "DirectoryTitle", "DirectoryURL", "Status", "Changed", "Note"};
    const QStringList fillSite{"DirectoryTitle", "DirectoryURL", "Site"};
    // Columns beyond the wanted ones are accepted, so a file of a later version that has added
    // some is still recognised.
    const auto holds = [&](const QString& table, const QStringList& wanted) {
        const QStringList columns = ColumnsOf(db, table);
        return std::all_of(wanted.begin(), wanted.end(),
                           [&](const QString& c) { return columns.contains(c); });
    };
    // Each version is asked only for the tables it had: version 1 needs Submission, version 2 also
    // FillSite, version 3 and later DirectoryCheck as well.
    return holds(QStringLiteral("Submission"), submission) &&
           (version < 2 || holds(QStringLiteral("FillSite"), fillSite)) && HoldsTheCheckTable(db, version);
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
    // SQLite does not read the file when it opens it, so a file that is no database shows itself
    // here, at the first statements, and not in db.open().
    const std::optional<QVariant> application =
        FirstValue(db, QStringLiteral("PRAGMA application_id"), &error);
    const std::optional<QVariant> userVersion = FirstValue(db, QStringLiteral("PRAGMA user_version"), &error);
    const std::optional<QVariant> tables =
        FirstValue(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &error);
    if (!application || !userVersion || !tables)
        return tr("it is not a database Quillon can read (%1).").arg(error);
    const int version = userVersion->toInt();
    // An empty file has no tables and zero in both numbers. All three are needed: a file without
    // tables but with a number set was begun by some program and goes through the checks below.
    const bool fresh = tables->toInt() == 0 && version == 0 && application->toInt() == 0;
    if (!fresh) {
        const int id = application->toInt();
        // An id of 0 is accepted because the first version set none; the tables' columns then have
        // to identify the file. Version 0 in a file that is not empty means that this code did not
        // finish it, since the tables and the version number are committed together.
        if ((id != 0 && id != ApplicationId) || version == 0 || !HoldsTheTables(db, version))
            return tr("it is a database of another program.");
        const std::optional<QVariant> check = FirstValue(db, QStringLiteral("PRAGMA quick_check"), &error);
        if (!check)
            return tr("it is damaged (%1).").arg(error);
        if (check->toString() != QLatin1String("ok"))
            return tr("it is damaged (%1).")
                .arg(check->toString().section(QLatin1Char('\n'), 1, 1).left(160));
        // This must stay ahead of the statements below, which write to the file. With
        // SchemaVersion 3, a file of version 4 leaves here, and Open() then opens it again
        // read-only.
        if (version > SchemaVersion) {
            FReadOnly = true;
            return {};
        }
    }
    // Committed changes may still be in the -wal file, while the copy takes the main file alone;
    // the checkpoint is there to move them into it first.
    if (!fresh && version < SchemaVersion) {
        // The file as it was, beside it, before the upgrade changes it.
        FirstValue(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Without a copy there is no upgrade: when the file cannot be read or the copy cannot be
        // written, the reason is returned and the tables stay at their old version.
        try {
            QFile file(FPath);
            if (!file.open(QIODevice::ReadOnly))
                return file.errorString();
            WriteFileAtomically(UpgradeCopyPath(version), file.readAll());
        } catch (const EQuillonError& copyFailed) {
            return copyFailed.Message();
        }
    }
    if (!FirstValue(db, QStringLiteral("PRAGMA journal_mode=WAL"), &error))
        return error;
    // When SQLite cannot switch the mode it may keep the old one and answer with that instead of
    // an error. So the mode is read back, and anything but "wal", such as "delete", ends the
    // opening.
    if (FirstValue(db, QStringLiteral("PRAGMA journal_mode"))
            .value_or(QVariant())
            .toString()
            .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return tr("it cannot be written.");
    // A change is on the disk once its transaction ends, so a crash loses at most the change being made.
    QSqlQuery query(db);
    // This setting belongs to the connection and is not stored in the file, so it is made at each
    // opening, ahead of the return for a file that is up to date.
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return ErrorText(query.lastError());
    if (version == SchemaVersion)
        return {};
    // SQLite's table changes and both header numbers are part of the transaction. An upgrade that
    // fails or is cut short therefore leaves the old tables with the old version number, and the
    // next opening can try again.
    const bool created = InTransaction(tr("create the tables"), [&](const QSqlDatabase& target) {
        QSqlQuery create(target);
        // A new file runs steps 0, 1 and 2; one of version 2 runs step 2 alone. A step must
        // therefore build on exactly what the steps before it leave.
        for (int step = version; step < SchemaVersion; ++step)
            for (const char* statement : SchemaSteps[size_t(step)])
                if (!create.exec(QLatin1String(statement)))
                    return create;
        if (!create.exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId)))
            return create;
        // The result needs no test here: the query is returned with its error, and InTransaction()
        // looks at it.
        create.exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion));
        return create;
    });
    return created ? QString() : FLastError;
}

QString TSubmissionRecords::UpgradeCopyPath(int version) const
{
    QString path = FPath;
    // The path has to end in an extension of three characters, dot included. With "records.db" and
    // version 2 the copy is "records-version2.db", in the same folder. A later upgrade from the
    // same version uses the same name.
    path.chop(3);
    return path + QStringLiteral("-version%1.db").arg(version);
}

void TSubmissionRecords::Close()
{
    // May be called at any time, also twice or before Open(): with no connection name there is
    // nothing more to do. FFillSitesThisRun is left as it is.
    FOpen = false;
    if (FConnection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(FConnection, false);
        if (db.isOpen())
            db.close();
    }
    // Comes after the block above, whose handle must be gone before the connection is removed.
    QSqlDatabase::removeDatabase(FConnection);
    FConnection.clear();
}

namespace {

// Writes the parts of a record that are given, creating the record when there is none, then drops a record
// that has come to say nothing (Not submitted, no note).
QSqlQuery Upsert(const QSqlDatabase& db, const QString& project, const TSubmissionDirectory& directory,
                 std::optional<TSubmissionStatus> status, std::optional<QString> note, const QString& when)
{
    // In the conflict clause, "excluded" is the row the INSERT tried to write. Only the given
    // parts are listed, so the others keep their stored values: a new status for a record with the
    // note "sent twice" changes Status and Changed, and the note stays, although an empty one was
    // bound for the insert.
    QString sets = QStringLiteral("Changed = excluded.Changed");
    if (status)
        sets += QStringLiteral(", Status = excluded.Status");
    if (note)
        sets += QStringLiteral(", Note = excluded.Note");
    QVariantHash values = KeyValues(project, directory);
    values.insert(QStringLiteral("status"), int(status.value_or(TSubmissionStatus::NotSubmitted)));
    values.insert(QStringLiteral("changed"), when);
    values.insert(QStringLiteral("note"), note.value_or(QString()));
    QSqlQuery write =
        Statement(db,
                  QStringLiteral("INSERT INTO Submission (Project, DirectoryTitle, DirectoryURL, "
                                 "Status, Changed, Note) VALUES (:project, :title, :url, :status, "
                                 ":changed, :note) ON CONFLICT (Project, DirectoryTitle, "
                                 "DirectoryURL) DO UPDATE SET %1")
                      .arg(sets),
                  values);
    // Returned with its error, which makes InTransaction() roll back; the tidying below would
    // otherwise hide the failure behind its own success.
    if (!write.exec())
        return write;
    // Status 0 is Not submitted. Setting that status on a record without a note deletes it, while
    // one with a note stays. An empty note for a directory without a record inserts a row and
    // removes it again, within the same transaction.
    QSqlQuery tidy =
        Statement(db,
                  QStringLiteral("DELETE FROM Submission WHERE Project = :project AND "
                                 "DirectoryTitle = :title AND DirectoryURL = :url AND Status = 0 "
                                 "AND Note = ''"),
                  KeyValues(project, directory));
    tidy.exec();
    return tidy;
}

QSqlQuery RunStatement(const QSqlDatabase& db, const QString& sql, const QVariantHash& values)
{
    // The result of exec() is left in the query. Changes pass it on to InTransaction(); reads
    // simply find no row after a failure, so an error looks like an empty result to them.
    QSqlQuery query = Statement(db, sql, values);
    query.exec();
    return query;
}

// The numbers are positions in RecordColumns, so the two must change together. The query must
// stand on a row, after a next() that returned true.
TSubmissionRecord RecordOfRow(const QSqlQuery& query)
{
    TSubmissionRecord record;
    record.Project = query.value(0).toString();
    record.Directory = {query.value(1).toString(), query.value(2).toString()};
    record.Status = StatusOf(query.value(3).toInt());
    // A text that is no valid time gives an invalid QDateTime; the report then leaves the date
    // empty.
    record.Changed = QDateTime::fromString(query.value(4).toString(), Qt::ISODateWithMs).toUTC();
    record.Note = query.value(5).toString();
    return record;
}

constexpr auto RecordColumns =
    "SELECT Project, DirectoryTitle, DirectoryURL, Status, Changed, Note FROM Submission ";

} // namespace

bool TSubmissionRecords::SetRecord(const QString& project, const TSubmissionDirectory& directory,
                                   TSubmissionStatus status, const QString& note, const QDateTime& when)
{
    return InTransaction(tr("record the submission"), [&](const QSqlDatabase& db) {
        return Upsert(db, project, directory, status, note, TimeText(when));
    });
}

bool TSubmissionRecords::SetStatus(const QString& project, const TSubmissionDirectory& directory,
                                   TSubmissionStatus status, const QDateTime& when)
{
    return InTransaction(tr("record the status"), [&](const QSqlDatabase& db) {
        return Upsert(db, project, directory, status, std::nullopt, TimeText(when));
    });
}

bool TSubmissionRecords::SetNote(const QString& project, const TSubmissionDirectory& directory,
                                 const QString& note, const QDateTime& when)
{
    // With no status given, a directory without a record gets one as Not submitted, kept for the
    // sake of its note.
    return InTransaction(tr("record the note"), [&](const QSqlDatabase& db) {
        return Upsert(db, project, directory, std::nullopt, note, TimeText(when));
    });
}

bool TSubmissionRecords::SetStatuses(const QString& project, const QList<TSubmissionDirectory>& directories,
                                     TSubmissionStatus status, const QDateTime& when)
{
    // Taken once, so that all records of the batch carry the same time even when none was given.
    const QString time = TimeText(when);
    return InTransaction(tr("record the statuses"), [&](const QSqlDatabase& db) {
        // For an empty list this unused query is returned; it has no error, so the call succeeds
        // without a change. Otherwise the first failure ends the loop and undoes the batch: if the
        // third of five directories fails, the first two are rolled back as well.
        QSqlQuery last(db);
        for (const TSubmissionDirectory& directory : directories) {
            last = Upsert(db, project, directory, status, std::nullopt, time);
            if (last.lastError().isValid())
                break;
        }
        return last;
    });
}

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
        if (query.next())
            return RecordOfRow(query);
    }
    // A closed database, a failed query and a directory without a record all end here: the caller
    // gets its own key back with the other fields at their defaults, and cannot tell the three
    // apart.
    TSubmissionRecord none;
    none.Project = project;
    none.Directory = directory;
    return none;
}

QList<TSubmissionRecord> TSubmissionRecords::ProjectRecords(const QString& project) const
{
    QList<TSubmissionRecord> records;
    if (!FOpen)
        return records;
    // The order follows the rest of the primary key, so within one project the rows already lie in
    // it.
    QSqlQuery query =
        RunStatement(QSqlDatabase::database(FConnection, false),
                     QLatin1String(RecordColumns) +
                         QLatin1String("WHERE Project = :project ORDER BY DirectoryTitle, DirectoryURL"),
                     {{QStringLiteral("project"), project}});
    while (query.next())
        records.append(RecordOfRow(query));
    return records;
}

int TSubmissionRecords::SubmittedCount(const QString& project) const
{
    if (!FOpen)
        return 0;
    // The statuses are bound from the enum, so the SQL holds no numbers of its own to keep in
    // step.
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
    // Nothing to change counts as done, even when the records are not open.
    if (oldName == newName)
        return true;
    return InTransaction(tr("rename the project's records"), [&](const QSqlDatabase& db) {
        // Rows collide per directory. If the old name has a record for A and the new one has
        // records for A and B, the old name's A takes the place of the other A, and B stays. A
        // project without records changes no row, and that is a success.
        return RunStatement(
            db, QStringLiteral("UPDATE OR REPLACE Submission SET Project = :new WHERE Project = :old"),
            {{QStringLiteral("old"), oldName}, {QStringLiteral("new"), newName}});
    });
}

bool TSubmissionRecords::ChangeDirectory(const TSubmissionDirectory& oldDirectory,
                                         const TSubmissionDirectory& newDirectory)
{
    if (oldDirectory == newDirectory)
        return true;
    // Both statements use exactly these four names, so one set of values serves for both tables.
    const QVariantHash keys{{QStringLiteral("oldTitle"), oldDirectory.Title},
                            {QStringLiteral("oldURL"), oldDirectory.URL},
                            {QStringLiteral("newTitle"), newDirectory.Title},
                            {QStringLiteral("newURL"), newDirectory.URL}};
    const auto move = [](const char* table) {
        return QStringLiteral("UPDATE OR REPLACE %1 SET DirectoryTitle = :newTitle, DirectoryURL = :newURL "
                              "WHERE DirectoryTitle = :oldTitle AND DirectoryURL = :oldURL")
            .arg(QLatin1String(table));
    };
    // Records and allowed sites move together or not at all: when the second update fails, the
    // first is rolled back. The first must be checked here, since only the query returned last is
    // seen by InTransaction().
    return InTransaction(tr("move the directory's records"), [&](const QSqlDatabase& db) {
        QSqlQuery moved = RunStatement(db, move("Submission"), keys);
        if (moved.lastError().isValid())
            return moved;
        return RunStatement(db, move("FillSite"), keys);
    });
}

bool TSubmissionRecords::DeleteProject(const QString& project)
{
    return InTransaction(tr("delete the project's records"), [&](const QSqlDatabase& db) {
        return RunStatement(db, QStringLiteral("DELETE FROM Submission WHERE Project = :project"),
                            {{QStringLiteral("project"), project}});
    });
}

bool TSubmissionRecords::DeleteDirectory(const TSubmissionDirectory& directory)
{
    const QVariantHash keys{{QStringLiteral("title"), directory.Title},
                            {QStringLiteral("url"), directory.URL}};
    // The table name cannot be a bound value, so it is put into the text; it comes only from the
    // two literals below.
    const auto remove = [](const char* table) {
        return QStringLiteral("DELETE FROM %1 WHERE DirectoryTitle = :title AND DirectoryURL = :url")
            .arg(QLatin1String(table));
    };
    // As in ChangeDirectory(), both tables change in one transaction. A directory with no rows in
    // either is deleted successfully.
    return InTransaction(tr("delete the directory's records"), [&](const QSqlDatabase& db) {
        QSqlQuery deleted = RunStatement(db, remove("Submission"), keys);
        if (deleted.lastError().isValid())
            return deleted;
        return RunStatement(db, remove("FillSite"), keys);
    });
}

QStringList TSubmissionRecords::FillSites(const TSubmissionDirectory& directory) const
{
    // While the records are not open, the sites allowed so far come from memory; a directory
    // without any gives an empty list.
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
    // Without a database the permission still works, but lasts no longer than this object. Records
    // open for reading only do not take this path: there InTransaction() refuses and the result is
    // false.
    if (!FOpen) {
        QStringList& sites = FFillSitesThisRun[directory];
        if (!sites.contains(site))
            sites.append(site);
        return true;
    }
    return InTransaction(tr("keep the site for the directory"), [&](const QSqlDatabase& db) {
        // A site that is already allowed meets the primary key and is ignored without an error, so
        // allowing it twice succeeds, as it does in memory.
        return RunStatement(
            db,
            QStringLiteral("INSERT OR IGNORE INTO FillSite (DirectoryTitle, DirectoryURL, Site) "
                           "VALUES (:title, :url, :site)"),
            {{QStringLiteral("title"), directory.Title},
             {QStringLiteral("url"), directory.URL},
             {QStringLiteral("site"), site}});
    });
}

void ExportSubmissionReport(const QString& path, const QString& project, const TDDirectories& directories,
                            const TSubmissionRecords& records, bool allDirectories)
{
    // One query and a table by directory take the place of a query for each directory in the loop.
    QHash<TSubmissionDirectory, TSubmissionRecord> recorded;
    for (const TSubmissionRecord& record : records.ProjectRecords(project))
        recorded.insert(record.Directory, record);
    QList<QStringList> rows{{TSubmissionRecords::tr("Directory"), TSubmissionRecords::tr("Address"),
                             TSubmissionRecords::tr("Status"), TSubmissionRecords::tr("Date"),
                             TSubmissionRecords::tr("Note")}};
    // The report follows the order of the directory list, not of the records. A record whose
    // directory is not in the list, by exact title and URL, does not appear.
    for (int i = 0; i < directories.Count(); ++i) {
        const TDDirectory& directory = directories.Record(i);
        const auto found = recorded.constFind({directory.Title, directory.URL});
        if (found == recorded.cend() && !allDirectories)
            continue;
        // A directory without a record gets here only when all are wanted. Its row is made from a
        // default record, whose status name, date and note fill the last three columns.
        const TSubmissionRecord record = found == recorded.cend() ? TSubmissionRecord{} : found.value();
        rows.append({SpreadsheetCell(directory.Title), SpreadsheetCell(directory.URL),
                     SubmissionStatusName(record.Status),
                     record.Changed.isValid() ? record.Changed.toString(Qt::ISODate) : QString(),
                     SpreadsheetCell(record.Note)});
    }
    WriteCsvFile(path, rows);
}
