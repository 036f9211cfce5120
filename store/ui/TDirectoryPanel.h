#pragma once

#include "base/UMessages.h"
#include "news/USiteCheck.h"
#include "records/USubmissions.h"
#include "store/UStores.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class TDirectoryChecks;
class TDirectoryListModel;
class TWorkspace;
struct TListSource;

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
    // The workspace keeps the stores, the records and the list model in step; the panel's commands go
    // through it.
    TDirectoryPanel(TWorkspace& workspace, TMessageDialog& messages, QWidget* parent = nullptr);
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

    // The time-outs, caps and concurrency of List > Check Directories (the HTTP client's by default).
    void SetCheckLimits(const TSiteCheckLimits& limits) { FCheckLimits = limits; }

    // The key handler of the list (Enter opens the current directory).
    void lvwItemsKeyDown(int& key, Qt::KeyboardModifiers shift);
    // The key handler of the filter box: Down and Enter go to the list, Escape clears the filter. True when
    // the key was taken.
    bool edtFilterKeyDown(int key);
    // The list itself, for the window's F6 round.
    QWidget* ListWidget() const;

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
    // A list from a file or from the clipboard, through the import dialog (columns, preview, repeats).
    void ImportCsvClick();
    void ImportClipboardClick();
    // Checks the addresses of all, the listed or the selected directories; the results show in the
    // Checked column and are kept in Submissions.db.
    void CheckDirectoriesClick();
    // The selected directory moved: its address becomes the one the check found.
    void TakeNewAddressClick();
    // Deletes every directory whose last check found it gone or not answering, after asking; Undo brings
    // them back.
    void DeleteUnreachableClick();
    void ExportCsvClick();
    void ExportReportClick();
    // The status and note of the selected directory for the selected project, in a small dialog.
    void EditSubmissionClick();
    void SetSelectedStatus(TSubmissionStatus status);
    // The person sent the form Fill wrote into on this directory's page, with these lines: Submitted, now,
    // for the selected project, unless a status is recorded already; the sending joins the record's history.
    void RecordSubmitted(const TSubmissionDirectory& directory, const TSubmissionLines& lines = {});
    void FocusFilter();
    // The submission run: opens the next directory of the list, in its order and filter, that the selected
    // project has neither sent nor skipped (NextDirectoryOpened), and keeps the run's place in the count.
    void NextDirectoryClick();
    // Marks the selected directory Skipped for the selected project and goes on to the next.
    void SkipDirectoryClick();

    // Column widths, sort column and order and the selected project, in the window state file. Restoring
    // fits the columns without a remembered width to the list filled before (which fits none while hidden).
    void SaveState() const;
    void RestoreState();

signals:
    // The window opens the address in its browser pane; the directory is remembered as the page's origin.
    void OpenDirectoryRequested(const TSubmissionDirectory& directory);
    // The run opened this directory: the window opens it and fills its form once the form shows.
    void NextDirectoryOpened(const TSubmissionDirectory& directory);
    void StatusMessage(const QString& text);
    void DirectoryCountChanged(const QString& text);
    // Another project was selected (Fill uses it).
    void ProjectSelected(int project);

private:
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
    void ReportRecordsFailure(const QString& reason);
    void ShowChangedStatuses();
    QString AskFile(TFileQuestion question, const QString& caption, const QString& filter,
                    QString* chosenFilter = nullptr) const;
    QString StatusName(int status) const;
    void AfterDirectoryAdded();
    int RunLeft(int currentRow) const;
    void ImportList(const TListSource& source);
    TDirectoryChecks& Checks();
    void ShowChecks();
    QString CheckDetail(int record);

    std::unique_ptr<Ui::TDirectoryPanel> ui;
    TWorkspace& FWorkspace;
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
    // The directory the submission run stands at (store position), or -1 when no run goes on.
    int FRunRecord = -1;
    std::unique_ptr<TDirectoryChecks> FChecks;
    TSiteCheckLimits FCheckLimits;
};
