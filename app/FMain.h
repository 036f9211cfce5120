#pragma once

#include "news/UUpdateCheck.h"
#include "store/UGeneral.h"
#include "store/UMessages.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QComboBox;
class TBrandBar;
class TBrowserPane;
class THtmlView;
class THttpClient;
class TNewsCommands;
class TStoreSaver;

// The one main window: directory list, project selector, browser pane, brand bar, news and update commands.
// It composes the panels and owns what they share: the stores, the message box, the HTTP client, start-up
// and close.
class TfrmMain : public QWidget
{
    Q_OBJECT

public:
    // The message box is replaceable so tests can script the answers; it must be given before the
    // window loads its data, since load problems are reported through it.
    explicit TfrmMain(std::unique_ptr<TMessageDialog> messages = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TDProjects Projects;
    TDDirectories Directories;
    std::unique_ptr<TMessageDialog> msgMain;

    // Start-up and main window
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void btnThanksClick();
    void FillProjectList();
    void AddDirectoryRow(const TDDirectory& directory);
    void lvwItemsColumnClick(int column);
    // Reports an error the way the application's error handler does, and goes on.
    void ReportError(const QString& message);
    void ShowDirectoryCount();

    // Saving: a command that changed a store says so, and the store's file is written soon after, off
    // the user-interface thread. SaveStoresNow finishes every pending save (at the session's end, at
    // quit and when the window is destroyed).
    void ProjectsChanged();
    void DirectoriesChanged();
    void SaveStoresNow();

    // Project and directory commands
    void btnAddProjectClick();
    void btnEditProjectClick();
    void btnDeleteProjectClick();
    void btnAddDirectoryClick();
    void btnEditDirectoryClick();
    void btnDeleteDirectoryClick();

    // Opening the selected directory in the browser pane
    void OpenSelectedDirectory();
    void lvwItemsDblClick();
    void lvwItemsKeyDown(int& key, Qt::KeyboardModifiers shift);
    void btnGoDirectoryClick();

    // The brand: the window's title, the panels' parts, the skin and the icon.
    void LoadBrandSettings();

    // Starts the updater; tests replace it to see the arguments without running anything.
    void SetUpdaterLauncher(TProgramLauncher launcher);

    bool ProjectsLoaded() const { return FProjectsLoaded; }
    bool DirectoriesLoaded() const { return FDirectoriesLoaded; }

    // Controls, named as in the window's design.
    QTabWidget* pgcPrinc = nullptr;
    QWidget* stsWelcome = nullptr;
    QWidget* stsMain = nullptr;
    THtmlView* prfWelcome = nullptr;
    QPushButton* btnThanks = nullptr;

    QPushButton* btnAddDirectory = nullptr;
    QPushButton* btnDeleteDirectory = nullptr;
    QPushButton* btnEditDirectory = nullptr;
    QPushButton* btnGoDirectory = nullptr;

    QTreeWidget* lvwItems = nullptr;
    QComboBox* cbxProjects = nullptr;
    QPushButton* btnAddProject = nullptr;
    QPushButton* btnDeleteProject = nullptr;
    QPushButton* btnEditProject = nullptr;
    QSplitter* splitter = nullptr;

    QLabel* stpItems = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The window's size, place and splitter from the last run (the designed size on a first run), kept
    // within the screen's available area.
    void RestoreWindowState();
    void SaveWindowState() const;
    void FitToScreen();
    void BuildWelcomePage();
    void BuildMainPage();
    QWidget* BuildCommandBar();
    QWidget* BuildDirectoryArea();
    QWidget* BuildStatusBar();
    void WireStartup();
    void WireCommands();
    void WireBrowserPane();
    void WireBrand();
    void WireNewsAndUpdates();
    // The project the Fill writes into the page: the selector's, or null.
    const TDProject* SelectedProject() const;
    // Runs one step of start-up or shut-down; a failure is reported (or handed back) and the next
    // step still runs.
    template <typename TStep> bool RunStartupStep(TStep step, QString* failure = nullptr);
    template <typename TStore>
    void ReportUnreadableStore(TStore& store, const char* fileName, const QString& reason);
    void StartSaving();
    void FinishSaving();
    void ShowStoreAvailability();
    void SealClearTextPasswordsOnce();
    void ReportUnreadablePasswords();

    // What the whole window shares: one request at a time, for news and updates.
    THttpClient* IdHTTP1 = nullptr;
    TBrowserPane* FBrowserPane = nullptr;
    TBrandBar* FBrandBar = nullptr;
    TNewsCommands* FNewsCommands = nullptr;
    QLabel* MainStatusPanel = nullptr;
    QProgressBar* MainGauge = nullptr;

    bool FShown = false;
    bool FProjectsLoaded = false;
    bool FDirectoriesLoaded = false;
    // Only a store that was read is ever written back.
    std::unique_ptr<TStoreSaver> FProjectsSaver;
    std::unique_ptr<TStoreSaver> FDirectoriesSaver;
    int FSortColumn = -2;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};

// Sub-item index of a directory row's URL: held in the row, never shown.
inline constexpr int DirectoryUrlColumn = 5;
// A row's cells in column order: caption, the four shown sub-items, then the hidden URL.
std::array<QString, DirectoryUrlColumn + 1> DirectoryRowCells(const TDDirectory& directory);
// The record a directory row was made for (not necessarily still stored: look it up with IndexOfRecord).
const TDDirectory* DirectoryOfRow(const QTreeWidgetItem* row);
// Shows the record in an existing row of the directory list.
void ShowDirectoryInRow(QTreeWidgetItem* row, const TDDirectory& directory);
// The most characters a cell of the directory list shows; a longer value ends in "\u2026" there.
inline constexpr qsizetype MaxShownCellChars = 300;
// Sizes the shown columns of the directory list to their contents.
void FitDirectoryColumns(QTreeWidget* list);
