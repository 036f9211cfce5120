#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class TDDirectories;

// Where a project stands with one directory. The numbers are stored in Submissions.db: never renumber.
enum class TSubmissionStatus
{
    NotSubmitted = 0,
    Submitted = 1,
    Approved = 2,
    Rejected = 3,
    Skipped = 4
};
inline constexpr int SubmissionStatusCount = 5;

// "Not submitted", "Submitted", ...: the words the list, the filter and the report show.
QString SubmissionStatusName(TSubmissionStatus status);
// True for the statuses of a form that was sent, whatever answer came since: Submitted, Approved, Rejected.
bool WasSubmitted(TSubmissionStatus status);

// A directory as the records know it: its title and its address, exactly as the directory list holds them.
// Titles may repeat in a list brought in from elsewhere, so the address is part of the key.
struct TSubmissionDirectory
{
    QString Title;
    QString URL;
    bool operator==(const TSubmissionDirectory&) const = default;
};
// So a caller can key a QHash by directory (the list's Status column).
size_t qHash(const TSubmissionDirectory& directory, size_t seed = 0) noexcept;

struct TSubmissionRecord
{
    QString Project;
    TSubmissionDirectory Directory;
    TSubmissionStatus Status = TSubmissionStatus::NotSubmitted;
    // The last change, in UTC; invalid when nothing was ever recorded.
    QDateTime Changed;
    QString Note;
};

// The submission records of every project, kept in an SQLite database "Submissions.db" in the given folder
// (the folder of Projects.dat). Every change is one transaction. When the database cannot be opened the
// object holds no records: reads answer "nothing recorded" and changes fail with LastError(), nothing throws.
class TSubmissionRecords
{
    Q_DECLARE_TR_FUNCTIONS(TSubmissionRecords)

public:
    // The folder with or without a trailing "/". Nothing is opened until Open().
    explicit TSubmissionRecords(const QString& folder);
    ~TSubmissionRecords();
    TSubmissionRecords(const TSubmissionRecords&) = delete;
    TSubmissionRecords& operator=(const TSubmissionRecords&) = delete;

    // Opens the database, creating it when it is missing. Returns an empty text on success, otherwise what
    // the user should hear (also in LastError()): why it could not be used (another program's or a damaged
    // file, left exactly as it was; then it is not open), or that a later version's file is open read-only.
    // A file of an earlier version is copied aside (UpgradeCopyPath) before its tables are upgraded.
    QString Open();
    void Close();
    bool IsOpen() const { return FOpen; }
    bool IsReadOnly() const { return FReadOnly; }
    QString UpgradeCopyPath(int version) const;
    QString FilePath() const { return FPath; }
    QString LastError() const { return FLastError; }

    // Sets status and note together; the time is now unless given. Not submitted with an empty note removes
    // the record, since it says no more than no record. Returns false (see LastError()) when not stored.
    bool SetRecord(const QString& project, const TSubmissionDirectory& directory, TSubmissionStatus status,
                   const QString& note, const QDateTime& when = {});
    // Changes the status and keeps the note.
    bool SetStatus(const QString& project, const TSubmissionDirectory& directory, TSubmissionStatus status,
                   const QDateTime& when = {});
    // Changes the note and keeps the status.
    bool SetNote(const QString& project, const TSubmissionDirectory& directory, const QString& note,
                 const QDateTime& when = {});
    // One status for many directories of a project, in one transaction (a selection of rows).
    bool SetStatuses(const QString& project, const QList<TSubmissionDirectory>& directories,
                     TSubmissionStatus status, const QDateTime& when = {});

    // The record, or one that says Not submitted (with an invalid time) when there is none.
    TSubmissionRecord Record(const QString& project, const TSubmissionDirectory& directory) const;
    // Every record of the project, ordered by directory title and address.
    QList<TSubmissionRecord> ProjectRecords(const QString& project) const;
    // How many directories the project was sent to (see WasSubmitted).
    int SubmittedCount(const QString& project) const;

    // Records follow the stores: call these after the matching change to Projects.dat or the directory list.
    bool RenameProject(const QString& oldName, const QString& newName);
    bool ChangeDirectory(const TSubmissionDirectory& oldDirectory, const TSubmissionDirectory& newDirectory);
    bool DeleteProject(const QString& project);
    bool DeleteDirectory(const TSubmissionDirectory& directory);

    // The sites besides its own where Fill writes for the directory without asking (see SiteOf), as the
    // user allowed them. Without an open database they hold for this run only.
    QStringList FillSites(const TSubmissionDirectory& directory) const;
    bool AllowFillSite(const TSubmissionDirectory& directory, const QString& site);

private:
    QHash<TSubmissionDirectory, QStringList> FFillSitesThisRun;
    QString FConnection;
    QString FPath;
    QString FLastError;
    bool FOpen = false;
    bool FReadOnly = false;

    QString Fail(const QString& reason);
    QString PrepareSchema();
    template <typename TWork> bool InTransaction(const QString& what, TWork work);
    bool StoreRecord(const TSubmissionRecord& record);
};

inline constexpr auto SubmissionsFileName = "Submissions.db";

// Writes a project's submission report as CSV: Directory, Address, Status, Date, Note. With allDirectories
// every directory of the list is a row (Not submitted where nothing is recorded); otherwise only those with a
// record. Rows follow the list's order. Throws EFileError when the file cannot be written.
void ExportSubmissionReport(const QString& path, const QString& project, const TDDirectories& directories,
                            const TSubmissionRecords& records, bool allDirectories);
