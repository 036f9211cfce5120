#pragma once

#include "records/USubmissions.h"
#include "store/UStores.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class TDirectoryListModel;
class TStoreSaver;

// The user's data as one whole: the projects, the directories and the list model over them, the submission
// records, the savers that write the stores back, and the undo of the last deletion or automatic record.
// The commands that change the data go through here, so the records follow every rename and deletion, the
// savers hear of every change, and the model and the panels follow the signals. Nothing here throws: a
// record that could not be kept is told by RecordsFailed, a save that failed by SaveFailed.
class TWorkspace : public QObject
{
    Q_OBJECT

public:
    // The records live in Submissions.db in recordsFolder, the folder of Projects.dat. Nothing is opened yet.
    explicit TWorkspace(const QString& recordsFolder, QObject* parent = nullptr);
    ~TWorkspace() override;

    TDProjects& Projects() { return FProjects; }
    const TDProjects& Projects() const { return FProjects; }
    TDDirectories& Directories() { return FDirectories; }
    const TDDirectories& Directories() const { return FDirectories; }
    TSubmissionRecords& Records() { return *FRecords; }
    const TSubmissionRecords& Records() const { return *FRecords; }
    TDirectoryListModel& ListModel() { return *FModel; }

    // Only a store that was read is ever written back: the savers of those start here. Flush writes what
    // is pending now; Stop flushes and ends saving (the window closes).
    void StartSaving(bool projects, bool directories);
    void FlushSaves();
    void StopSaving();
    // A store changed outside the commands below (read anew, passwords sealed): it is saved.
    void ProjectsTouched();
    void DirectoriesTouched();

    // Adds a project at the store's end, or puts the edited one in its place; the records follow a new name.
    void AddProject(const TDProject& project);
    void ReplaceProject(int index, const TDProject& project);
    // Deletes the project; its records go unless another project has its name. Undo brings both back.
    void DeleteProject(int index);

    // Adds a directory at the store's end, or puts the edited one in its place; the records follow a new key.
    void AddDirectory(const TDDirectory& directory);
    void ReplaceDirectory(int index, const TDDirectory& directory);
    // Directories were added at the store's end (a list brought in): the model shows them.
    void DirectoriesAdded(int count = 1);
    // Deletes the directory through the model; its records go unless another directory has its key.
    void DeleteDirectory(int index);
    // Deletes these directories (store positions) at once; one Undo brings them all back.
    void DeleteDirectories(const std::vector<int>& indices);

    // The person sent the directory's form (see TSubmissionRecords::RecordSending); Undo takes it back.
    TSendingOutcome RecordSending(const QString& project, const TSubmissionDirectory& directory,
                                  const TSubmissionLines& lines);

    // What Undo brought back or took back.
    struct TUndone
    {
        enum class TKind
        {
            Nothing,
            Sending,
            Project,
            Directory,
            Directories
        };
        TKind Kind = TKind::Nothing;
        // The project's or directory's name; for a sending, the directory's title and the project.
        QString Name;
        QString Project;
        // Store position of what came back (a project or a directory), or -1.
        int Position = -1;
        // How many directories came back.
        int Count = 0;
    };
    bool CanUndo() const;
    // Takes back the last automatic record, else brings back the last deleted project or directory with its
    // records.
    TUndone Undo();

    static TSubmissionDirectory KeyOf(const TDDirectory& directory)
    {
        return {directory.Title, directory.URL};
    }

signals:
    void ProjectsChanged();
    void DirectoriesChanged();
    void RecordsFailed(const QString& reason);
    void SaveFailed(const QString& reason);
    void UndoAvailable(bool available);

private:
    struct TDeleted;

    void ProjectAdded();
    void ProjectEdited(int index, const QString& nameBefore);
    void DirectoryEdited(int index, const TSubmissionDirectory& before);
    void Remember(std::unique_ptr<TDeleted> deleted);
    void CheckRecords(bool kept);
    bool NameStillUsed(const QString& name) const;
    bool KeyStillListed(const TSubmissionDirectory& key) const;
    QList<TSubmissionRecord> RecordsOf(const TSubmissionDirectory& key) const;

    TDProjects FProjects;
    TDDirectories FDirectories;
    std::unique_ptr<TSubmissionRecords> FRecords;
    TDirectoryListModel* FModel = nullptr;
    std::unique_ptr<TStoreSaver> FProjectsSaver;
    std::unique_ptr<TStoreSaver> FDirectoriesSaver;
    std::unique_ptr<TDeleted> FLastDeleted;
    // The record as it was before the last automatic sending, and that sending's time, while Undo can take
    // it back.
    std::optional<TSubmissionRecord> FLastRecorded;
    QDateTime FLastSent;
};
