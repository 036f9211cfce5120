#pragma once

#include "store/UGeneral.h"
#include "store/UMessages.h"
#include "store/USubmissions.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class TDirectoryListModel;

namespace Ui {
class TDirectoryPanel;
}

// The directory list and the project selector with their commands: adding, editing and deleting projects and
// directories, sorting and narrowing the list, the selected project's submission records, CSV in and out.
// The window gives it the stores and the records; the panel tells the window through signals when a store
// changed (so it is saved), which page to open, and what to say in the status bar.
class TDirectoryPanel : public QWidget
{
    Q_OBJECT

public:
    TDirectoryPanel(TDProjects& projects, TDDirectories& directories, TSubmissionRecords& records,
                    TMessageDialog& messages, QWidget* parent = nullptr);
    ~TDirectoryPanel() override;

    // Asks for a file to read (Open) or write (Save); an empty answer cancels. Tests replace the dialogs.
    enum class TFileQuestion
    {
        Open,
        Save
    };
    using TFileChooser =
        std::function<QString(TFileQuestion question, const QString& caption, const QString& filter)>;
    void SetFileChooser(TFileChooser chooser) { FFileChooser = std::move(chooser); }

    // The commands of a store that could not be read are disabled: its changes could never be saved.
    void SetStoresAvailable(bool projects, bool directories);

    // The stores the panel shows, read-only: what a command left in them before the window saves them.
    const TDProjects& Projects() const { return FProjects; }
    const TDDirectories& Directories() const { return FDirectories; }
    // Store position of the selected project, or -1.
    int SelectedProject() const;
    QString SelectedProjectName() const;
    // Store position of the selected directory, or -1.
    int SelectedDirectory() const;
    // Selects the row of the directory at this store position (it shows even when the filter hid it).
    void SelectDirectory(int record);

    // The key handler of the list (Enter opens the selected directory).
    void lvwItemsKeyDown(int& key, Qt::KeyboardModifiers shift);

public slots:
    // Every project and directory anew, after the stores were loaded.
    void Reload();
    void FillProjectList();
    void ShowDirectoryCount();

    void btnAddProjectClick();
    void btnEditProjectClick();
    void btnDeleteProjectClick();
    void btnAddDirectoryClick();
    void btnEditDirectoryClick();
    void btnDeleteDirectoryClick();
    void btnGoDirectoryClick();
    void lvwItemsColumnClick(int column);
    void lvwItemsDblClick();
    void OpenSelectedDirectory();

    // Brings back the project or directory deleted last (with its submission records).
    // Takes back the last automatic record, or else brings back the last deleted project or directory.
    void UndoDelete();
    void ImportCsvClick();
    void ExportCsvClick();
    void ExportReportClick();
    // The status and note of the selected directory for the selected project, in a small dialog.
    void EditSubmissionClick();
    void SetSelectedStatus(TSubmissionStatus status);
    // A form was sent from the page of this directory: Submitted, now, for the selected project.
    void RecordSubmitted(const TSubmissionDirectory& directory);
    void FocusFilter();

    // Column widths, sort column and order and the selected project, in the window state file. Restoring
    // fits the columns without a remembered width to the list filled before (which fits none while hidden).
    void SaveState() const;
    void RestoreState();

signals:
    void ProjectsChanged();
    void DirectoriesChanged();
    // The window opens the address in its browser pane; the directory is remembered as the page's origin.
    void OpenDirectoryRequested(const TSubmissionDirectory& directory);
    void StatusMessage(const QString& text);
    void DirectoryCountChanged(const QString& text);
    // Another project was selected (Fill uses it).
    void ProjectSelected(int project);

private:
    struct TDeleted;

    void WireControls();
    void FitColumnsToContents();
    void KeepColumnTextsWhole();
    void KeepColumnTextWhole(int column);
    void BuildListMenu();
    void SetupShortcuts();
    void ProjectChanged();
    void ShowStatuses();
    void UpdateEmptyListHint();
    void UpdateCommandState();
    void ListContextMenu(const QPoint& position);
    void SelectProjectRecord(const TDProject* project);
    void SelectProjectNamed(const QString& name);
    void SelectRowAfterDelete(int row);
    // Makes the row current and selects it whole.
    void SelectRow(int row);
    void ReportRecordsFailure();
    void UndoRecord();
    void ShowChangedStatuses();
    QString AskFile(TFileQuestion question, const QString& caption, const QString& filter) const;
    QString StatusName(int status) const;
    static TSubmissionDirectory KeyOf(const TDDirectory& directory);
    void AfterDirectoryAdded();
    void RememberDeletedProject(int index);
    void RememberDeletedDirectory(int index);

    std::unique_ptr<Ui::TDirectoryPanel> ui;
    TDProjects& FProjects;
    TDDirectories& FDirectories;
    TSubmissionRecords& FRecords;
    TMessageDialog& FMessages;
    TDirectoryListModel* FModel = nullptr;
    QLabel* FEmptyListHint = nullptr;
    QMenu* FListMenu = nullptr;
    TFileChooser FFileChooser;
    bool FProjectsAvailable = true;
    bool FDirectoriesAvailable = true;
    // The status bar counts the selected project's submissions once it has any record.
    bool FProjectHasRecords = false;
    // The directory last opened from the list: selected again at the next start.
    TSubmissionDirectory FLastOpened;
    std::unique_ptr<TDeleted> FLastDeleted;
    // The record as it was before the last automatic "Submitted", while Undo can take that back.
    std::optional<TSubmissionRecord> FLastRecorded;
};
