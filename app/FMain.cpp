#include "app/FMain.h"

#include "app/TSkinMessageBox.h"
#include "brand/UBrandSettings.h"
#include "brand/ui/TLinkLabel.h"
#include "browser/ui/TEmbeddedWB.h"
#include "browser/ui/THtmlView.h"
#include "store/TStoreSaver.h"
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
#include <QTimer>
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

QToolButton* MakeToolButton(const char* name, const char* hint, QStyle::StandardPixmap glyph, QSize size,
                            int glyphSize)
{
    auto* button = Named(new QToolButton, name);
    button->setToolTip(QLatin1String(hint));
    button->setIcon(QApplication::style()->standardIcon(glyph));
    button->setIconSize(QSize(glyphSize, glyphSize));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(size);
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
    resize(919, 663);
    FSubmissions = std::make_unique<TSubmissionRecords>(ProgramDir());

    pgcPrinc = Named(new QTabWidget(this), "pgcPrinc");
    pgcPrinc->tabBar()->hide();
    pgcPrinc->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcPrinc);
    BuildWelcomePage();
    BuildMainPage();

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);

    WireStartup();
    WireCommands();
    WireBrowserPane();
    WireBrand();
    WireNews();
    WireUpdates();

    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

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
    layout->addWidget(BuildBannerBar());

    splitter = Named(new QSplitter(Qt::Vertical), "splitter");
    splitter->setHandleWidth(10);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(BuildDirectoryArea());
    splitter->addWidget(BuildBrowserArea());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 1000});
    layout->addWidget(splitter, 1);

    layout->addWidget(BuildLinksBar());
    layout->addWidget(BuildStatusBar());
    pgcPrinc->addTab(stsMain, QString());
}

QWidget* TfrmMain::BuildCommandBar()
{
    auto* bar = FixedHeightBar("panCommands", 43);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 0, 6, 0);
    btnmakemoney = MakeButton("btnmakemoney", "Make Money", 125);
    btnAbout = MakeButton("btnAbout", "About", 125);
    for (QPushButton* button : {btnmakemoney, btnAbout})
        layout->addWidget(button);
    layout->addStretch();
    btnNews = MakeToolButton("btnNews", "Check News", QStyle::SP_MessageBoxInformation, QSize(41, 34), 24);
    bsSkinSpeedButton1 =
        MakeToolButton("bsSkinSpeedButton1", "Check Updates", QStyle::SP_BrowserReload, QSize(41, 34), 24);
    bsSkinSpeedButton2 =
        MakeToolButton("bsSkinSpeedButton2", "Help", QStyle::SP_MessageBoxQuestion, QSize(41, 34), 24);
    for (QToolButton* button : {btnNews, bsSkinSpeedButton1, bsSkinSpeedButton2})
        layout->addWidget(button);
    return bar;
}

QWidget* TfrmMain::BuildBannerBar()
{
    // The banner controls are placed by hand: they are centred in the panel at every resize.
    panBanner = FixedHeightBar("panBanner", 65);
    imgBanner = Named(new QLabel(panBanner), "imgBanner");
    gifBanner = Named(new QLabel(panBanner), "gifBanner");
    imgBanner->setGeometry(0, 0, 105, 55);
    panBanner->installEventFilter(this);
    return panBanner;
}

QWidget* TfrmMain::BuildDirectoryArea()
{
    DirectoryPanel = new TDirectoryPanel(Projects, Directories, *FSubmissions, *msgMain);
    return DirectoryPanel;
}

QWidget* TfrmMain::BuildBrowserArea()
{
    auto* area = Named(new QWidget, "panBrowser");
    area->setMinimumHeight(10);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = FixedHeightBar("panBrowserTools", 40);
    auto* toolLayout = new QHBoxLayout(toolbar);
    toolLayout->setContentsMargins(6, 0, 6, 0);
    toolLayout->setSpacing(2);
    btnHome = MakeToolButton("btnHome", "Home", QStyle::SP_DirHomeIcon, QSize(25, 25), 20);
    btnBack = MakeToolButton("btnBack", "Back", QStyle::SP_ArrowBack, QSize(25, 25), 20);
    btnFoward = MakeToolButton("btnFoward", "Forward", QStyle::SP_ArrowForward, QSize(25, 25), 20);
    btnStop = MakeToolButton("btnStop", "Stop", QStyle::SP_BrowserStop, QSize(25, 25), 20);
    btnRefresh = MakeToolButton("btnRefresh", "Refresh", QStyle::SP_BrowserReload, QSize(25, 25), 20);
    btnFill = MakeToolButton("btnFill", "Fill", QStyle::SP_DialogApplyButton, QSize(25, 25), 20);
    for (QToolButton* button : {btnHome, btnBack, btnFoward, btnStop, btnRefresh, btnFill})
        toolLayout->addWidget(button);
    toolLayout->addStretch();
    layout->addWidget(toolbar);
    EmbeddedWB1 = Named(new TEmbeddedWB(area), "EmbeddedWB1");
    layout->addWidget(EmbeddedWB1, 1);
    return area;
}

QWidget* TfrmMain::BuildLinksBar()
{
    panLinks = FixedHeightBar("panLinks", 32);
    auto* layout = new QHBoxLayout(panLinks);
    layout->setContentsMargins(10, 0, 10, 0);
    lblLink1URL = Named(new TLinkLabel(panLinks), "lblLink1URL");
    lblLink2URL = Named(new TLinkLabel(panLinks), "lblLink2URL");
    lblLink2URL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Placeholders shown only when no brand names the links.
    lblLink1URL->SetLink(QStringLiteral("Quillon on the web"),
                         QStringLiteral("https://www.quillon-app.com/"));
    lblLink2URL->SetLink(QStringLiteral("Directory submission tips"),
                         QStringLiteral("https://www.quillon-app.com/tips/"));
    layout->addWidget(lblLink1URL);
    layout->addStretch();
    layout->addWidget(lblLink2URL);
    return panLinks;
}

QWidget* TfrmMain::BuildStatusBar()
{
    auto* bar = FixedHeightBar("MainStatusBar", 17);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    MainStatusPanel = Named(new QLabel, "MainStatusPanel");
    MainStatusPanel->setFrameShape(QFrame::Panel);
    MainStatusPanel->setFrameShadow(QFrame::Sunken);
    stpItems = Named(new QLabel(tr("0 directories listed")), "stpItems");
    stpItems->setMinimumWidth(194);
    stpItems->setFrameShape(QFrame::Panel);
    stpItems->setFrameShadow(QFrame::Sunken);
    MainGauge = Named(new QProgressBar, "MainGauge");
    MainGauge->setFixedWidth(130);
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
    connect(btnThanks, &QPushButton::clicked, this, &TfrmMain::btnThanksClick);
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
    gifBanner->setGeometry(imgBanner->geometry());
    // A failure while branding must never keep the stores from loading: each step stands alone.
    RunStartupStep([this] { LoadBrandSettings(); });
    if (BrandSettings.WelcomePage.isEmpty())
        Timer1->start();

    QString failure;
    FProjectsLoaded = RunStartupStep([this] { Projects.LoadAll(); }, &failure);
    if (!FProjectsLoaded)
        ReportUnreadableStore(Projects, ProjectsFileName, failure);
    FDirectoriesLoaded = RunStartupStep([this] { Directories.LoadAll(); }, &failure);
    if (!FDirectoriesLoaded)
        ReportUnreadableStore(Directories, DirectoriesFileName, failure);

    OpenSubmissionRecords();

    DirectoryPanel->Reload();
    DirectoryPanel->RestoreState();
    StartSaving();
}

template <typename TStore>
void TfrmMain::ReportUnreadableStore(TStore& store, const char* fileName, const QString& reason)
{
    store.Clear();
    ReportError(QStringLiteral("%1 could not be read, so Quillon starts without it. The file was left "
                               "untouched and will not be written while Quillon runs.\n\n%2")
                    .arg(ProgramDir() + QLatin1String(fileName), reason));
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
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
    CenterBanner();
}

void TfrmMain::btnThanksClick()
{
    pgcPrinc->setCurrentWidget(stsMain);
    if (!BrandSettings.WelcomePage.isEmpty())
        Timer1->start();
}

void TfrmMain::FormDestroy()
{
    FinishSaving();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    DirectoryPanel->SaveState();
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panBanner && event->type() == QEvent::Resize)
        CenterBanner();
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::FormResize()
{
    CenterBanner();
}

void TfrmMain::CenterBanner()
{
    // The two halves are taken separately, so the result can be one pixel right of the exact centre.
    for (QLabel* control : {imgBanner, gifBanner})
        control->move(panBanner->width() / 2 - control->width() / 2,
                      panBanner->height() / 2 - control->height() / 2);
}
