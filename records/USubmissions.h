#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <future>
#include <optional>

class QSqlDatabase;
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

// The project's lines a sending carried: its title, description and keywords as Fill wrote them.
struct TSubmissionLines
{
    QString Title;
    QString Description;
    QString Keywords;
    bool operator==(const TSubmissionLines&) const = default;
};

// One sending of the directory's form by the person, after Fill wrote into it.
struct TSubmissionSending
{
    QDateTime Sent;
    TSubmissionLines Lines;
    bool operator==(const TSubmissionSending&) const = default;
};

struct TSubmissionRecord
{
    QString Project;
    TSubmissionDirectory Directory;
    TSubmissionStatus Status = TSubmissionStatus::NotSubmitted;
    // The first sending, in UTC; invalid when the form was never sent (or, for records kept before sendings
    // were, when the time of the sending is not known).
    QDateTime Submitted;
    // The last change of the status, in UTC; invalid when nothing was ever recorded.
    QDateTime Changed;
    QString Note;
    // Where the listing lives once the directory took it.
    QString ListingURL;
    // What the first sending carried.
    TSubmissionLines Lines;
    // Every sending, oldest first; filled by Record() and by ProjectRecords(..., WithSendings).
    QList<TSubmissionSending> Sendings;
};

// What the person says of a directory in the Status and Note dialog.
struct TSubmissionAnswer
{
    TSubmissionStatus Status = TSubmissionStatus::NotSubmitted;
    QString Note;
    QString ListingURL;
};

// What a sending did to the record.
enum class TSendingOutcome
{
    Failed,
    // The record now says Submitted, from this sending.
    Recorded,
    // A status was recorded already (Submitted before, or set by hand) and stays; the sending joins the
    // history.
    AddedToHistory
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
    // Starts Open's check of the whole file on a thread of its own, so that it runs while the window is being
    // built: the check reads every page, the rest of opening only the first ones. Without it Open checks on
    // its own thread.
    void StartCheck();
    void Close();
    bool IsOpen() const { return FOpen; }
    bool IsReadOnly() const { return FReadOnly; }
    QString UpgradeCopyPath(int version) const;
    QString FilePath() const { return FPath; }
    QString LastError() const { return FLastError; }

    // Sets status and note together; the time is now unless given. The time of the last status change moves
    // only when the status changes; a status that says the form was sent gives a record without a first
    // sending that time as its first sending, and Not submitted forgets it. Not submitted with an empty note
    // removes the record, since it says no more than no record. Returns false (see LastError()) when not
    // stored.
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
    // Status, note and listing address together, as the Status and Note dialog gives them.
    bool SetAnswer(const QString& project, const TSubmissionDirectory& directory,
                   const TSubmissionAnswer& answer, const QDateTime& when = {});

    // The person sent the directory's form: the sending joins the record's history, and a record that said
    // Not submitted says Submitted, with this time and these lines as its first sending. A recorded status is
    // never replaced, and the first sending's time and lines stay.
    TSendingOutcome RecordSending(const QString& project, const TSubmissionDirectory& directory,
                                  const TSubmissionLines& lines, const QDateTime& when);
    // Takes a sending back: its history entry goes and the record is again exactly as it was before.
    bool TakeBackSending(const TSubmissionRecord& before, const QDateTime& sent);
    // Writes a record exactly as given, its history included (a deleted project or directory brought back).
    bool RestoreRecords(const QList<TSubmissionRecord>& records);

    // The record, or one that says Not submitted (with an invalid time) when there is none.
    TSubmissionRecord Record(const QString& project, const TSubmissionDirectory& directory) const;
    // Every record of the project, ordered by directory title and address; their sendings only when asked.
    enum class TSendings
    {
        Without,
        With
    };
    QList<TSubmissionRecord> ProjectRecords(const QString& project,
                                            TSendings sendings = TSendings::Without) const;
    // How many directories the project was sent to (see WasSubmitted).
    int SubmittedCount(const QString& project) const;

    // Records follow the stores: TWorkspace calls these after the matching change to a store.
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
    // The started check's answer ("ok" or what is damaged); nothing when it could not run.
    std::future<std::optional<QString>> FStartedCheck;

    QString Fail(const QString& reason);
    QString PrepareSchema();
    std::optional<QString> CheckAnswer(const QSqlDatabase& db, QString* error);
    template <typename TWork> bool InTransaction(const QString& what, TWork work);
    QList<TSubmissionSending> SendingsOf(const QString& project, const TSubmissionDirectory& directory) const;
};

inline constexpr auto SubmissionsFileName = "Submissions.db";
