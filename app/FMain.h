#pragma once

#include "news/UUpdateCheck.h"
#include "store/UGeneral.h"
#include "store/UMessages.h"
#include "store/USubmissions.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class TEmbeddedWB;
class THtmlView;
class TLinkLabel;
class THttpClient;
class TStoreSaver;
class TDirectoryPanel;

// The one main window: directory list, project selector, browser pane, brand banner and links.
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
    void FormResize();
    void btnThanksClick();
    // Reports an error the way the application's error handler does, and goes on.
    void ReportError(const QString& message);

    // Saving: a command that changed a store says so, and the store's file is written soon after, off
    // the user-interface thread. SaveStoresNow finishes every pending save (at the session's end, at
    // quit and when the window is destroyed).
    void ProjectsChanged();
    void DirectoriesChanged();
    void SaveStoresNow();

    // Browser pane and form filling
    void StopIfBusy();
    void btnHomeClick();
    void btnBackClick();
    void btnFowardClick();
    void btnStopClick();
    void btnRefreshClick();
    void EmbeddedWB1ProgressChange(int progress, int progressMax);
    void btnFillClick();
    void FillPageForm();

    // Brand
    void LoadBrandSettings();
    void CenterBanner();
    void imgBannerClick();
    void gifBannerClick();
    void btnMakeMoneyClick();
    void btnHelpClick();
    void OpenInDesktopBrowser(const QString& url);
    void btnAboutClick();

    // HTTP access and the update check
    THttpClient* IdHTTP1 = nullptr;
    bool DownloadToFile(const QString& url, const QString& fileName);
    void CheckForUpdates(bool silent);
    void ShowUpdaterNotStarted(const QString& why);
    void btnUpdateClick();
    // Starts the updater; tests replace it to see the arguments without running anything.
    TProgramLauncher UpdaterLauncher;
    void SetUpdaterLauncher(TProgramLauncher launcher) { UpdaterLauncher = std::move(launcher); }

    // News
    QStringList NewsList;
    bool GetNewsList(const QString& publId, const QString& branderCode, const QString& tierCode,
                     const QString& newsTarget, QStringList& target);
    bool GetLastNews(const QString& publId, const QString& branderCode, const QString& tierCode,
                     const QString& newsTarget, QString& newsId, QString& title);
    QString LoadLastNewsId();
    void SaveLastNewsId(const QString& newsId);
    void ShowNewsHint(const QString& text);
    void Timer1Timer();
    void btnNewsClick();

    bool ProjectsLoaded() const { return FProjectsLoaded; }
    bool DirectoriesLoaded() const { return FDirectoriesLoaded; }

    // Controls, named as in the window's design.
    QTabWidget* pgcPrinc = nullptr;
    QWidget* stsWelcome = nullptr;
    QWidget* stsMain = nullptr;
    THtmlView* prfWelcome = nullptr;
    QPushButton* btnThanks = nullptr;

    QPushButton* btnmakemoney = nullptr;
    QPushButton* btnAbout = nullptr;
    QToolButton* btnNews = nullptr;
    QToolButton* bsSkinSpeedButton1 = nullptr;
    QToolButton* bsSkinSpeedButton2 = nullptr;

    QWidget* panBanner = nullptr;
    QLabel* imgBanner = nullptr;
    QLabel* gifBanner = nullptr;

    QSplitter* splitter = nullptr;

    QToolButton* btnHome = nullptr;
    QToolButton* btnBack = nullptr;
    QToolButton* btnFoward = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnFill = nullptr;
    TEmbeddedWB* EmbeddedWB1 = nullptr;

    QWidget* panLinks = nullptr;
    TLinkLabel* lblLink1URL = nullptr;
    TLinkLabel* lblLink2URL = nullptr;

    QLabel* MainStatusPanel = nullptr;
    QLabel* stpItems = nullptr;
    QProgressBar* MainGauge = nullptr;

    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWelcomePage();
    void BuildMainPage();
    QWidget* BuildCommandBar();
    QWidget* BuildBannerBar();
    QWidget* BuildDirectoryArea();
    void OpenSubmissionRecords();
    // Opens a directory's page in the pane and remembers it, so a form sent from there is recorded.
    void OpenDirectoryInPane(const TSubmissionDirectory& directory);
    void EmbeddedWB1FormSubmitted(const QUrl& target);
    QWidget* BuildBrowserArea();
    QWidget* BuildLinksBar();
    QWidget* BuildStatusBar();
    void WireStartup();
    void WireCommands();
    void WireBrowserPane();
    void WireBrand();
    void WireNews();
    void WireUpdates();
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

    bool FShown = false;
    bool FProjectsLoaded = false;
    bool FDirectoriesLoaded = false;
    // Only a store that was read is ever written back.
    std::unique_ptr<TStoreSaver> FProjectsSaver;
    std::unique_ptr<TStoreSaver> FDirectoriesSaver;
    // The submission records, in Submissions.db beside Projects.dat; without a usable database none are kept.
    std::unique_ptr<TSubmissionRecords> FSubmissions;
    TDirectoryPanel* DirectoryPanel = nullptr;
    // The directory whose page the pane was last sent to from the list.
    std::optional<TSubmissionDirectory> FPageDirectory;
};
