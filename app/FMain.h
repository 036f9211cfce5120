#pragma once

#include "base/UMessages.h"
#include "news/UUpdateCheck.h"
#include "records/USubmissions.h"
#include "store/UStores.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <future>
#include <memory>
#include <optional>

class TBrandBar;
class TBrowserPane;
class THttpClient;
class TNewsCommands;
class TWorkspace;
class TDirectoryPanel;

namespace Ui {
class TfrmMain;
}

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

    // Start-up and main window
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void btnThanksClick();
    // Reports an error the way the application's error handler does, and goes on.
    void ReportError(const QString& message);

    // Saving: a command that changed a store says so, and the store's file is written soon after, off
    // the user-interface thread. SaveStoresNow finishes every pending save (at the session's end, at
    // quit and when the window is destroyed).
    void ProjectsChanged();
    void DirectoriesChanged();
    void SaveStoresNow();
    // The window's state (size, columns, the selected project) with the stores: at quit, a quit signal
    // included, and when the session ends, as at close. A window never shown keeps the state it read.
    void SaveStateAndStoresNow();

    // The brand: the window's title, the panels' parts, the skin and the icon.
    void LoadBrandSettings();

    // Starts the updater; tests replace it to see the arguments without running anything.
    void SetUpdaterLauncher(TProgramLauncher launcher);

    bool ProjectsLoaded() const { return FProjectsLoaded; }
    bool DirectoriesLoaded() const { return FDirectoriesLoaded; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The projects, the directories, the records and their savers: everything the panels change.
    std::unique_ptr<TWorkspace> FWorkspace;
    std::unique_ptr<TMessageDialog> msgMain;

    // The window's size, place and splitter from the last run (the designed size on a first run), kept
    // within the screen's available area, frame and title bar included.
    void RestoreWindowState();
    void SaveWindowState() const;
    void FitToScreen(bool centre);
    // A first run's split: the page gets two thirds of the height, the list no less than its controls need.
    void SplitForAFirstRun();
    // A window manager frames the window after it is shown, and says nothing when it has: for a short while
    // the frame is looked for, and fitted once it is known.
    void FitOnceFramed();
    // The panels take their collaborators when they are made, so the form has places for them (named
    // layouts and the splitter) and they are put there in reading order, which is also the Tab order.
    void PlacePanels();
    void OpenSubmissionRecords();
    // Opens a directory's page in the pane and remembers it, so a form sent from there is recorded.
    void OpenDirectoryInPane(const TSubmissionDirectory& directory);
    void EmbeddedWB1FormSubmitted(const QUrl& target);
    void WireStartup();
    void WireCommands();
    void WireSubmissionRun();
    void WireKeyboardRoute();
    void ShowKeyboardShortcuts();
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
    // Both stores are read on threads of their own while the window is built: for a large list that is
    // most of the start. FormCreate takes them (or reads them then, when no thread could be started).
    void StartReadingStores();
    void StartSaving();
    void FinishSaving();
    void ShowStoreAvailability();
    void SealClearTextPasswordsOnce();
    void ReportUnreadablePasswords();

    // The window's own controls, from FMain.ui.
    std::unique_ptr<Ui::TfrmMain> FUi;

    // What the whole window shares: one request at a time, for news and updates.
    THttpClient* IdHTTP1 = nullptr;
    TBrowserPane* FBrowserPane = nullptr;
    TBrandBar* FBrandBar = nullptr;
    TNewsCommands* FNewsCommands = nullptr;

    std::future<TDProjects> FProjectsReading;
    std::future<TDDirectories> FDirectoriesReading;
    bool FShown = false;
    bool FGeometryRestored = false;
    bool FSplitterRestored = false;
    // Until the window manager's frame is known (for a short while after the first show).
    QElapsedTimer FAwaitingFrame;
    QTimer* FFrameWatch = nullptr;
    bool FProjectsLoaded = false;
    bool FDirectoriesLoaded = false;
    TDirectoryPanel* DirectoryPanel = nullptr;
    // The directory whose page the pane was last sent to from the list.
    std::optional<TSubmissionDirectory> FPageDirectory;
};
