#include "app/FMain.h"

#include "app/TSkinMessageBox.h"
#include "brand/UBrandSettings.h"
#include "brand/ui/TBrandBar.h"
#include "browser/ui/TBrowserPane.h"
#include "browser/ui/THtmlView.h"
#include "news/UHttp.h"
#include "news/ui/TNewsCommands.h"
#include "store/TStoreSaver.h"
#include "store/UDataDir.h"
#include "store/UErrorGuard.h"
#include "store/UErrors.h"
#include "store/UUtils.h"
#include "store/ui/TDirectoryPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

template <typename TControl> TControl* Named(TControl* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

QPushButton* MakeButton(const char* name, const char* caption, int width, int height = 20)
{
    auto* button = Named(new QPushButton(QLatin1String(caption)), name);
    button->setFixedSize(width, height);
    return button;
}

QWidget* FixedHeightBar(const char* name, int height)
{
    auto* bar = Named(new QWidget, name);
    bar->setFixedHeight(height);
    return bar;
}

} // namespace

TfrmMain::TfrmMain(std::unique_ptr<TMessageDialog> messages, QWidget* parent)
    : QWidget(parent), msgMain(messages ? std::move(messages) : std::make_unique<TSkinMessageBox>(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillon"));
    FSubmissions = std::make_unique<TSubmissionRecords>(DataDir());
    RunStartupStep([] { PrepareDataDir(); });
    StartReadingDirectories();

    pgcPrinc = Named(new QTabWidget(this), "pgcPrinc");
    pgcPrinc->tabBar()->hide();
    pgcPrinc->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcPrinc);
    IdHTTP1 = new THttpClient(this);
    IdHTTP1->setObjectName(QStringLiteral("IdHTTP1"));
    FBrowserPane = new TBrowserPane(*msgMain, [this] { return SelectedProject(); });
    FBrandBar = new TBrandBar(*msgMain, this);
    FBrandBar->hide();
    FNewsCommands = new TNewsCommands(*IdHTTP1, *msgMain);
    BuildWelcomePage();
    BuildMainPage();

    WireStartup();
    WireCommands();
    WireBrowserPane();
    WireBrand();
    WireNewsAndUpdates();

    resize(919, 663);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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

void TfrmMain::BuildWelcomePage()
{
    stsWelcome = Named(new QWidget, "stsWelcome");
    auto* layout = new QVBoxLayout(stsWelcome);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    prfWelcome = Named(new THtmlView(stsWelcome), "prfWelcome");
    layout->addWidget(prfWelcome, 1);
    auto* bar = FixedHeightBar("panWelcomeButtons", 39);
    auto* barLayout = new QHBoxLayout(bar);
    btnThanks = MakeButton("btnThanks", "Thanks, just show me the main application", 265);
    btnThanks->setDefault(true);
    barLayout->addStretch();
    barLayout->addWidget(btnThanks);
    barLayout->addStretch();
    layout->addWidget(bar);
    pgcPrinc->addTab(stsWelcome, QString());
}

void TfrmMain::BuildMainPage()
{
    stsMain = Named(new QWidget, "stsMain");
    auto* layout = new QVBoxLayout(stsMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildCommandBar());
    layout->addWidget(FBrandBar->Banner());

    splitter = Named(new QSplitter(Qt::Vertical), "splitter");
    splitter->setHandleWidth(10);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(BuildDirectoryArea());
    splitter->addWidget(FBrowserPane);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 1000});
    layout->addWidget(splitter, 1);

    layout->addWidget(FBrandBar->Links());
    layout->addWidget(BuildStatusBar());
    pgcPrinc->addTab(stsMain, QString());
}

QWidget* TfrmMain::BuildCommandBar()
{
    auto* bar = FixedHeightBar("panCommands", 43);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(FBrandBar->CommandButtons());
    layout->addStretch();
    layout->addWidget(FNewsCommands);
    layout->addWidget(FBrandBar->HelpButton());
    return bar;
}

QWidget* TfrmMain::BuildDirectoryArea()
{
    DirectoryPanel = new TDirectoryPanel(Projects, Directories, *FSubmissions, *msgMain);
    return DirectoryPanel;
}

QWidget* TfrmMain::BuildStatusBar()
{
    auto* bar = FixedHeightBar("MainStatusBar", 17);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    MainStatusPanel = Named(new QLabel, "MainStatusPanel");
    MainStatusPanel->setAccessibleName(tr("Status"));
    MainStatusPanel->setFrameShape(QFrame::Panel);
    MainStatusPanel->setFrameShadow(QFrame::Sunken);
    stpItems = Named(new QLabel(tr("0 directories listed")), "stpItems");
    stpItems->setMinimumWidth(194);
    stpItems->setFrameShape(QFrame::Panel);
    stpItems->setFrameShadow(QFrame::Sunken);
    MainGauge = Named(new QProgressBar, "MainGauge");
    MainGauge->setAccessibleName(tr("Page loading"));
    MainGauge->setMinimumWidth(130);
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    MainGauge->setTextVisible(true);
    MainGauge->setFormat(QStringLiteral("%p%"));
    layout->addWidget(MainStatusPanel, 1);
    layout->addWidget(stpItems);
    layout->addWidget(MainGauge);
    return bar;
}

void TfrmMain::WireStartup()
{
    connect(btnThanks, &QPushButton::clicked, this, Guarded(*msgMain, [this] { btnThanksClick(); }));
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
    FProjectsLoaded = RunStartupStep([this] { Projects.LoadAll(); }, &failure);
    if (!FProjectsLoaded)
        ReportUnreadableStore(Projects, ProjectsFileName, failure);
    FDirectoriesLoaded = RunStartupStep([this] { Directories = TakeReadDirectories(); }, &failure);
    if (!FDirectoriesLoaded)
        ReportUnreadableStore(Directories, DirectoriesFileName, failure);

    OpenSubmissionRecords();

    DirectoryPanel->Reload();
    DirectoryPanel->RestoreState();
    StartSaving();
}

void TfrmMain::StartReadingDirectories()
{
    try {
        FDirectoriesReading = std::async(std::launch::async, TDDirectories::PrepareLoad());
    } catch (const std::exception&) {
        // No thread to spare: the list is read when it is taken.
    }
}

TDDirectories TfrmMain::TakeReadDirectories()
{
    if (FDirectoriesReading.valid())
        return FDirectoriesReading.get();
    return TDDirectories::PrepareLoad()();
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
        FitToScreen();
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    if (!BrandSettings.WelcomePage.isEmpty()) {
        pgcPrinc->setCurrentWidget(stsWelcome);
        prfWelcome->SetHtml(BrandSettings.WelcomePage);
    } else {
        const int index = pgcPrinc->indexOf(stsWelcome);
        if (index >= 0)
            pgcPrinc->removeTab(index);
        delete stsWelcome;
        stsWelcome = nullptr;
        prfWelcome = nullptr;
        btnThanks = nullptr;
        pgcPrinc->setCurrentWidget(stsMain);
    }
    FBrandBar->CenterBanner();
}

void TfrmMain::btnThanksClick()
{
    pgcPrinc->setCurrentWidget(stsMain);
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
    // Ends a request under way: the handler waiting for it returns its failure.
    IdHTTP1->Disconnect();
    QCoreApplication::processEvents();
}

void TfrmMain::SetUpdaterLauncher(TProgramLauncher launcher)
{
    FNewsCommands->SetUpdaterLauncher(std::move(launcher));
}

void TfrmMain::WireNewsAndUpdates()
{
    connect(FNewsCommands, &TNewsCommands::UpdaterStarted, this, &TfrmMain::close);
}
