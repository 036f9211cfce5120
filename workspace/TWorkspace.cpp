#include "workspace/TWorkspace.h"

#include "store/TDirectoryListModel.h"
#include "store/TStoreSaver.h"

// A deletion Undo can take back: the record as it was and its submission records.
struct TWorkspace::TDeleted
{
    std::unique_ptr<TDProject> Project;
    std::unique_ptr<TDDirectory> Directory;
    // Many directories deleted at once, in store order.
    std::vector<std::unique_ptr<TDDirectory>> Directories;
    QList<TSubmissionRecord> Records;
};

TWorkspace::TWorkspace(const QString& recordsFolder, QObject* parent)
    : QObject(parent), FRecords(std::make_unique<TSubmissionRecords>(recordsFolder))
{
    FModel = new TDirectoryListModel(FDirectories, this);
    FModel->setObjectName(QStringLiteral("mdlDirectories"));
}

TWorkspace::~TWorkspace()
{
    StopSaving();
}

void TWorkspace::StartSaving(bool projects, bool directories)
{
    const auto makeSaver = [this](TStoreSaver::TSnapshot snapshot) {
        auto saver = std::make_unique<TStoreSaver>(std::move(snapshot));
        connect(saver.get(), &TStoreSaver::SaveFailed, this, &TWorkspace::SaveFailed);
        return saver;
    };
    if (projects)
        FProjectsSaver = makeSaver([this] { return FProjects.PrepareSave(); });
    if (directories)
        FDirectoriesSaver = makeSaver([this] { return FDirectories.PrepareSave(); });
}

void TWorkspace::FlushSaves()
{
    // Each store is written on its own, so a failure with one does not cost the other.
    for (TStoreSaver* saver : {FProjectsSaver.get(), FDirectoriesSaver.get()})
        if (saver)
            saver->Flush();
}

void TWorkspace::StopSaving()
{
    FlushSaves();
    FProjectsSaver.reset();
    FDirectoriesSaver.reset();
}

void TWorkspace::ProjectsTouched()
{
    if (FProjectsSaver)
        FProjectsSaver->Changed();
    emit ProjectsChanged();
}

void TWorkspace::DirectoriesTouched()
{
    if (FDirectoriesSaver)
        FDirectoriesSaver->Changed();
    emit DirectoriesChanged();
}

void TWorkspace::CheckRecords(bool kept)
{
    if (!kept)
        emit RecordsFailed(FRecords->LastError());
}

bool TWorkspace::NameStillUsed(const QString& name) const
{
    for (int i = 0; i < FProjects.Count(); ++i)
        if (FProjects.Record(i).ProjName == name)
            return true;
    return false;
}

bool TWorkspace::KeyStillListed(const TSubmissionDirectory& key) const
{
    for (int i = 0; i < FDirectories.Count(); ++i)
        if (KeyOf(FDirectories.Record(i)) == key)
            return true;
    return false;
}

void TWorkspace::AddProject(const TDProject& project)
{
    FProjects.Add(std::make_unique<TDProject>(project));
    ProjectAdded();
}

void TWorkspace::ReplaceProject(int index, const TDProject& project)
{
    const QString nameBefore = FProjects.Record(index).ProjName;
    FProjects.Record(index) = project;
    ProjectEdited(index, nameBefore);
}

void TWorkspace::AddDirectory(const TDDirectory& directory)
{
    FDirectories.Add(std::make_unique<TDDirectory>(directory));
    DirectoriesAdded();
}

void TWorkspace::ReplaceDirectory(int index, const TDDirectory& directory)
{
    const TSubmissionDirectory before = KeyOf(FDirectories.Record(index));
    FDirectories.Record(index) = directory;
    DirectoryEdited(index, before);
}

void TWorkspace::ProjectAdded()
{
    ProjectsTouched();
}

void TWorkspace::ProjectEdited(int index, const QString& nameBefore)
{
    ProjectsTouched();
    const QString name = FProjects.Record(index).ProjName;
    if (name != nameBefore && FRecords->IsOpen())
        CheckRecords(FRecords->RenameProject(nameBefore, name));
}

void TWorkspace::DeleteProject(int index)
{
    auto deleted = std::make_unique<TDeleted>();
    deleted->Project = std::make_unique<TDProject>(FProjects.Record(index));
    const QString name = deleted->Project->ProjName;
    deleted->Records = FRecords->ProjectRecords(name, TSubmissionRecords::TSendings::With);
    FProjects.Delete(index);
    ProjectsTouched();
    // Another project of the same name keeps the records.
    if (!NameStillUsed(name) && FRecords->IsOpen())
        CheckRecords(FRecords->DeleteProject(name));
    Remember(std::move(deleted));
}

void TWorkspace::DirectoriesAdded(int count)
{
    // One shows at the end of the list; many (a list brought in) show the list anew, in its order.
    if (count == 1)
        FModel->RecordAppended();
    else
        FModel->Reload();
    DirectoriesTouched();
}

void TWorkspace::DirectoryEdited(int index, const TSubmissionDirectory& before)
{
    DirectoriesTouched();
    const TSubmissionDirectory after = KeyOf(FDirectories.Record(index));
    if (after != before && FRecords->IsOpen())
        CheckRecords(FRecords->ChangeDirectory(before, after));
    FModel->RecordChanged(index);
}

void TWorkspace::DeleteDirectory(int index)
{
    auto deleted = std::make_unique<TDeleted>();
    deleted->Directory = std::make_unique<TDDirectory>(FDirectories.Record(index));
    const TSubmissionDirectory key = KeyOf(*deleted->Directory);
    deleted->Records = RecordsOf(key);
    // The model deletes the record, so no view ever shows a row without one.
    FModel->RemoveRecord(index);
    DirectoriesTouched();
    if (!KeyStillListed(key) && FRecords->IsOpen())
        CheckRecords(FRecords->DeleteDirectory(key));
    Remember(std::move(deleted));
}

QList<TSubmissionRecord> TWorkspace::RecordsOf(const TSubmissionDirectory& key) const
{
    QList<TSubmissionRecord> records;
    if (FRecords->IsOpen())
        for (int i = 0; i < FProjects.Count(); ++i) {
            TSubmissionRecord record = FRecords->Record(FProjects.Record(i).ProjName, key);
            if (record.Changed.isValid())
                records.append(std::move(record));
        }
    return records;
}

void TWorkspace::DeleteDirectories(const std::vector<int>& indices)
{
    if (indices.empty())
        return;
    auto deleted = std::make_unique<TDeleted>();
    QList<TSubmissionDirectory> keys;
    for (const int index : indices) {
        deleted->Directories.push_back(std::make_unique<TDDirectory>(FDirectories.Record(index)));
        keys.append(KeyOf(FDirectories.Record(index)));
        deleted->Records += RecordsOf(keys.last());
    }
    // From the last, so the positions before it stay; the model is shown anew once.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        FDirectories.Delete(*it);
    FModel->Reload();
    DirectoriesTouched();
    for (const TSubmissionDirectory& key : std::as_const(keys))
        if (!KeyStillListed(key) && FRecords->IsOpen())
            CheckRecords(FRecords->DeleteDirectory(key));
    Remember(std::move(deleted));
}

void TWorkspace::Remember(std::unique_ptr<TDeleted> deleted)
{
    FLastDeleted = std::move(deleted);
    FLastRecorded.reset();
    emit UndoAvailable(true);
}

TSendingOutcome TWorkspace::RecordSending(const QString& project, const TSubmissionDirectory& directory,
                                          const TSubmissionLines& lines)
{
    const TSubmissionRecord before = FRecords->Record(project, directory);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TSendingOutcome outcome = FRecords->RecordSending(project, directory, lines, now);
    if (outcome == TSendingOutcome::Failed)
        return outcome;
    FLastRecorded = before;
    FLastSent = now;
    emit UndoAvailable(true);
    return outcome;
}

bool TWorkspace::CanUndo() const
{
    return FLastRecorded || FLastDeleted;
}

TWorkspace::TUndone TWorkspace::Undo()
{
    TUndone undone;
    if (FLastRecorded) {
        const TSubmissionRecord record = *FLastRecorded;
        FLastRecorded.reset();
        emit UndoAvailable(CanUndo());
        if (!FRecords->TakeBackSending(record, FLastSent)) {
            emit RecordsFailed(FRecords->LastError());
            return undone;
        }
        return {TUndone::TKind::Sending, record.Directory.Title, record.Project, -1, 0};
    }
    if (!FLastDeleted)
        return undone;
    std::unique_ptr<TDeleted> deleted = std::move(FLastDeleted);
    emit UndoAvailable(false);
    CheckRecords(FRecords->RestoreRecords(deleted->Records));
    if (deleted->Project) {
        undone = {TUndone::TKind::Project, deleted->Project->ProjName, {}, FProjects.Count(), 1};
        FProjects.Add(std::move(deleted->Project));
        ProjectsTouched();
    } else if (!deleted->Directories.empty()) {
        undone = {
            TUndone::TKind::Directories, {}, {}, FDirectories.Count(), int(deleted->Directories.size())};
        for (std::unique_ptr<TDDirectory>& directory : deleted->Directories)
            FDirectories.Add(std::move(directory));
        DirectoriesAdded(undone.Count);
    } else {
        undone = {TUndone::TKind::Directory, deleted->Directory->Title, {}, FDirectories.Count(), 1};
        FDirectories.Add(std::move(deleted->Directory));
        DirectoriesAdded();
    }
    return undone;
}
