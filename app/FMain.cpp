#include "app/FMain.h"

#include "app/TSkinMessageBox.h"
#include "base/UDataDir.h"
#include "base/UErrorGuard.h"
#include "base/UErrors.h"
#include "brand/UBrandSettings.h"
#include "brand/ui/TBrandBar.h"
#include "browser/ui/TBrowserPane.h"
#include "browser/ui/THtmlView.h"
#include "news/UHttp.h"
#include "news/ui/TNewsCommands.h"
#include "store/ui/TDirectoryPanel.h"
#include "ui_FMain.h"
#include "workspace/TWorkspace.h"

#include <QApplication>
#include <QTabBar>
#include <QToolButton>

namespace {

// The least of the page the splitter leaves, in lines of text.
constexpr int PageMinimumLines = 8;
constexpr int FrameWatchIntervalMs = 50;

// A store read on a thread of its own; no reading (an invalid future) when no thread could be started.
template <typename TStore> std::future<TStore> StartReading()
{
    try {
        return std::async(std::launch::async, TStore::PrepareLoad());
    } catch (const std::exception&) {
        return {};
    }
}

// The store read, or read now when it was not started; a failure to read throws here.
template <typename TStore> TStore TakeRead(std::future<TStore>& reading)
{
    return reading.valid() ? reading.get() : TStore::PrepareLoad()();
}

} // namespace

TfrmMain::TfrmMain(std::unique_ptr<TMessageDialog> messages, QWidget* parent)
    : QWidget(parent), msgMain(messages ? std::move(messages) : std::make_unique<TSkinMessageBox>(this))
{
    FWorkspace = std::make_unique<TWorkspace>(DataDir());
    RunStartupStep([] { PrepareDataDir(); });
    StartReadingStores();
    FUi = std::make_unique<Ui::TfrmMain>();
    FUi->setupUi(this);
    FUi->pgcPrinc->tabBar()->hide();
    IdHTTP1 = new THttpClient(this);
    IdHTTP1->setObjectName(QStringLiteral("IdHTTP1"));
    PlacePanels();

    WireStartup();
    WireCommands();
    WireBrowserPane();
    WireBrand();
    WireNewsAndUpdates();

    RestoreWindowState();

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
    // The panel shows the stores and the records, which go before the widgets would: it goes first.
    delete DirectoryPanel;
    DirectoryPanel = nullptr;
}

void TfrmMain::PlacePanels()
{
    // Made without a parent, a panel joins the window's Tab order where it is placed.
    FBrandBar = new TBrandBar(*msgMain);
    FNewsCommands = new TNewsCommands(*IdHTTP1, *msgMain);
    DirectoryPanel = new TDirectoryPanel(*FWorkspace, *msgMain);
    FBrowserPane = new TBrowserPane(*msgMain, [this] { return SelectedProject(); });

    FUi->layBrandCommands->addWidget(FBrandBar->CommandButtons());
    FUi->layNewsCommands->addWidget(FNewsCommands);
    FUi->layHelpCommand->addWidget(FBrandBar->HelpButton());
    FUi->layBanner->addWidget(FBrandBar->Banner());
    FUi->splitter->addWidget(DirectoryPanel);
    FUi->splitter->addWidget(FBrowserPane);
    FUi->splitter->setStretchFactor(0, 0);
    FUi->splitter->setStretchFactor(1, 1);
    // The splitter never squeezes either side below what its controls need; the page keeps room for a
    // submission form's first fields whatever the split.
    FBrowserPane->setMinimumHeight(FBrowserPane->minimumSizeHint().height() +
                                   PageMinimumLines * fontMetrics().lineSpacing());
    FUi->layLinks->addWidget(FBrandBar->Links());
    // What is left of the bar keeps the parts' handlers; it is never shown.
    FBrandBar->setParent(this);
    FBrandBar->hide();
}

void TfrmMain::WireStartup()
{
    connect(FUi->btnThanks, &QPushButton::clicked, this, Guarded(*msgMain, [this] { btnThanksClick(); }));
}

template <typename TStep> bool TfrmMain::RunStartupStep(TStep step, QString* failure)
{
    QString message;
    try {
        step();
        return true;
    } catch (const EQuillonError& error) {
        message = error.Message();
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    }
    if (failure)
        *failure = message;
    else
        ReportError(message);
    return false;
}

void TfrmMain::ReportError(const QString& message)
{
    msgMain->Show(message, TMsgKind::Error, TMsgButtons::Ok);
}

void TfrmMain::FormCreate()
{
    // A failure while branding must never keep the stores from loading: each step stands alone.
    RunStartupStep([this] { LoadBrandSettings(); });
    if (BrandSettings.WelcomePage.isEmpty())
        FNewsCommands->StartNewsTimer();

    QString failure;
    FProjectsLoaded =
        RunStartupStep([this] { FWorkspace->Projects() = TakeRead(FProjectsReading); }, &failure);
    if (!FProjectsLoaded)
        ReportUnreadableStore(FWorkspace->Projects(), ProjectsFileName, failure);
    FDirectoriesLoaded =
        RunStartupStep([this] { FWorkspace->Directories() = TakeRead(FDirectoriesReading); }, &failure);
    if (!FDirectoriesLoaded)
        ReportUnreadableStore(FWorkspace->Directories(), DirectoriesFileName, failure);

    OpenSubmissionRecords();

    DirectoryPanel->Reload();
    DirectoryPanel->RestoreState();
    StartSaving();
}

void TfrmMain::StartReadingStores()
{
    // The longest first: the records' check reads the whole file.
    FWorkspace->Records().StartCheck();
    FDirectoriesReading = StartReading<TDDirectories>();
    FProjectsReading = StartReading<TDProjects>();
}

template <typename TStore>
void TfrmMain::ReportUnreadableStore(TStore& store, const char* fileName, const QString& reason)
{
    store.Clear();
    ReportError(tr("%1 could not be read, so %3 starts without it. The file was left untouched and will not "
                   "be written while %3 runs.\n\n%2")
                    .arg(DataDir() + QLatin1String(fileName), reason, ProgramDisplayName()));
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        FitToScreen(!FGeometryRestored);
        // Split once the layouts have given the splitter its height.
        if (!FSplitterRestored)
            QTimer::singleShot(0, this, &TfrmMain::SplitForAFirstRun);
        FAwaitingFrame.start();
        FFrameWatch = new QTimer(this);
        connect(FFrameWatch, &QTimer::timeout, this, &TfrmMain::FitOnceFramed);
        FFrameWatch->start(FrameWatchIntervalMs);
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    if (!BrandSettings.WelcomePage.isEmpty()) {
        FUi->pgcPrinc->setCurrentWidget(FUi->stsWelcome);
        FUi->prfWelcome->SetHtml(BrandSettings.WelcomePage);
    } else {
        const int index = FUi->pgcPrinc->indexOf(FUi->stsWelcome);
        if (index >= 0)
            FUi->pgcPrinc->removeTab(index);
        delete FUi->stsWelcome;
        FUi->stsWelcome = nullptr;
        FUi->prfWelcome = nullptr;
        FUi->btnThanks = nullptr;
        FUi->pgcPrinc->setCurrentWidget(FUi->stsMain);
    }
    FBrandBar->CenterBanner();
}

void TfrmMain::btnThanksClick()
{
    FUi->pgcPrinc->setCurrentWidget(FUi->stsMain);
    if (!BrandSettings.WelcomePage.isEmpty())
        FNewsCommands->StartNewsTimer();
}

void TfrmMain::FormDestroy()
{
    FinishSaving();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    DirectoryPanel->SaveState();
    SaveWindowState();
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmMain::FormClose()
{
    // Ends a request under way, and refuses every later one: the command waiting for it gets its failure and
    // says nothing, and the program ends whatever the servers do.
    IdHTTP1->Shutdown();
}

void TfrmMain::SetUpdaterLauncher(TProgramLauncher launcher)
{
    FNewsCommands->SetUpdaterLauncher(std::move(launcher));
}

void TfrmMain::WireNewsAndUpdates()
{
    connect(FNewsCommands, &TNewsCommands::UpdaterStarted, this, &TfrmMain::close);
}
