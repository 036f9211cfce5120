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
#include "store/USortStyles.h"
#include "store/UUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>

namespace {

struct TListColumn
{
    const char* Caption;
    int SubItemIndex;
};

constexpr TListColumn ListColumns[] = {
    {"Website Directory", -1}, {"Category", 0}, {"Type", 1}, {"PR", 2}, {"Alexa", 3},
};

// A directory row keeps its six cells itself (the list asks for them far more often than they change)
// and sorts by the comparison style of the column the list is sorted by.
class TDirectoryRow : public QTreeWidgetItem
{
public:
    explicit TDirectoryRow(const TDDirectory& directory)
        : QTreeWidgetItem(UserType), FRecord(&directory), FCells(DirectoryRowCells(directory))
    {
    }

    // The record the row was made for: the commands act on it, whatever the row's caption.
    const TDDirectory* Record() const { return FRecord; }

    QVariant data(int column, int role) const override
    {
        if (IsCell(column, role))
            return FCells[size_t(column)];
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override
    {
        if (!IsCell(column, role)) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        FCells[size_t(column)] = value.toString();
        FNumbers = {};
        emitDataChanged();
    }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const TSortStyle style = SortStyleOfColumn(column - 1);
        const auto* otherRow = dynamic_cast<const TDirectoryRow*>(&other);
        if (!otherRow)
            return CompareCells(style, text(column), other.text(column)) < 0;
        if (style == TSortStyle::Numeric)
            return CompareNumericCells(NumberAt(column), CellAt(column), otherRow->NumberAt(column),
                                       otherRow->CellAt(column)) < 0;
        return CompareCells(style, CellAt(column), otherRow->CellAt(column)) < 0;
    }

private:
    static bool IsCell(int column, int role)
    {
        return (role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 &&
               column <= DirectoryUrlColumn;
    }
    QString CellAt(int column) const
    {
        return column >= 0 && column <= DirectoryUrlColumn ? FCells[size_t(column)] : QString();
    }
    // A sort compares each row many times: numbers are read from the text once per change.
    std::optional<double> NumberAt(int column) const
    {
        if (column < 0 || column > DirectoryUrlColumn)
            return CellNumber(QString());
        TCachedNumber& cached = FNumbers[size_t(column)];
        if (!cached.Known) {
            cached.Value = CellNumber(FCells[size_t(column)]);
            cached.Known = true;
        }
        return cached.Value;
    }

    struct TCachedNumber
    {
        bool Known = false;
        std::optional<double> Value;
    };
    const TDDirectory* FRecord;
    std::array<QString, DirectoryUrlColumn + 1> FCells;
    mutable std::array<TCachedNumber, DirectoryUrlColumn + 1> FNumbers;
};

QTreeWidgetItem* MakeDirectoryRow(const TDDirectory& directory)
{
    return new TDirectoryRow(directory);
}

// Draws at most MaxShownCellChars of a cell. Measuring and eliding a field of megabytes took about a minute
// for each paint and each column fit; the row and its record keep the whole text.
class TDirectoryCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->text.size() > MaxShownCellChars)
            option->text = option->text.left(MaxShownCellChars) + QChar(0x2026);
    }
};

} // namespace

std::array<QString, DirectoryUrlColumn + 1> DirectoryRowCells(const TDDirectory& directory)
{
    return {directory.Title,    directory.Category,  directory.Type,
            directory.PageRank, directory.AlexaRank, directory.URL};
}

const TDDirectory* DirectoryOfRow(const QTreeWidgetItem* row)
{
    const auto* directoryRow = dynamic_cast<const TDirectoryRow*>(row);
    return directoryRow ? directoryRow->Record() : nullptr;
}

void ShowDirectoryInRow(QTreeWidgetItem* row, const TDDirectory& directory)
{
    const auto cells = DirectoryRowCells(directory);
    for (int column = 0; column <= DirectoryUrlColumn; ++column)
        row->setText(column, cells[size_t(column)]);
}

void FitDirectoryColumns(QTreeWidget* list)
{
    // Widths are measured on a sample of rows (the first and last ones and those on screen), so this
    // stays cheap for long lists.
    list->header()->setResizeContentsPrecision(250);
    for (int column = 0; column < int(std::size(ListColumns)); ++column)
        list->resizeColumnToContents(column);
}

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
    splitter->setSizes({149, 1000});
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
    btnAddDirectory = MakeButton("btnAddDirectory", "Add Directory", 109);
    btnDeleteDirectory = MakeButton("btnDeleteDirectory", "Delete Directory", 109);
    btnEditDirectory = MakeButton("btnEditDirectory", "Edit Directory", 109);
    btnGoDirectory = MakeButton("btnGoDirectory", "Go to Directory", 109);
    for (QPushButton* button : {btnAddDirectory, btnDeleteDirectory, btnEditDirectory, btnGoDirectory})
        layout->addWidget(button);
    layout->addWidget(FBrandBar->CommandButtons());
    layout->addStretch();
    layout->addWidget(FNewsCommands);
    layout->addWidget(FBrandBar->HelpButton());
    return bar;
}

QWidget* TfrmMain::BuildDirectoryArea()
{
    auto* area = Named(new QWidget, "panDirectories");
    area->setMinimumHeight(10);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    lvwItems = Named(new QTreeWidget, "lvwItems");
    lvwItems->setColumnCount(DirectoryUrlColumn + 1);
    QStringList captions;
    for (const TListColumn& column : ListColumns)
        captions << QLatin1String(column.Caption);
    lvwItems->setHeaderLabels(captions);
    lvwItems->setColumnHidden(DirectoryUrlColumn, true);
    lvwItems->setRootIsDecorated(false);
    lvwItems->setUniformRowHeights(true);
    lvwItems->setAllColumnsShowFocus(true);
    lvwItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwItems->setItemDelegate(new TDirectoryCellDelegate(lvwItems));
    lvwItems->header()->setSectionsClickable(true);
    lvwItems->header()->setSortIndicatorShown(false);
    // Widths follow the contents, measured when rows are filled in rather than on every change: measuring
    // tens of thousands of rows on each sort or edit would make the list sluggish.
    lvwItems->header()->setSectionResizeMode(QHeaderView::Interactive);
    lvwItems->setStyleSheet(QStringLiteral(
        "QTreeView#lvwItems { gridline-color: #c0c0c0; }"
        "QTreeView#lvwItems::item { height: 20px; border-right: 1px solid #d8d8d8;"
        " border-bottom: 1px solid #d8d8d8; }"
        "QTreeView#lvwItems::item:selected { background: rgb(254, 253, 211); color: rgb(0, 0, 160); }"
        "QTreeView#lvwItems QHeaderView::section { font-family: Tahoma; font-size: 11px; padding: 0 4px; }"));
    layout->addWidget(lvwItems, 1);

    auto* panel = Named(new QWidget, "panProjects");
    panel->setFixedWidth(182);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 6, 12, 6);
    panelLayout->setSpacing(4);
    panelLayout->addWidget(Named(new QLabel(QStringLiteral("Select Project:")), "lblSelectProject"));
    cbxProjects = Named(new QComboBox, "cbxProjects");
    cbxProjects->setEditable(false);
    cbxProjects->setFixedWidth(156);
    panelLayout->addWidget(cbxProjects);
    btnAddProject = MakeButton("btnAddProject", "Add Project", 157);
    btnDeleteProject = MakeButton("btnDeleteProject", "Delete Project", 157);
    btnEditProject = MakeButton("btnEditProject", "Edit Project", 157);
    for (QPushButton* button : {btnAddProject, btnDeleteProject, btnEditProject})
        panelLayout->addWidget(button);
    panelLayout->addStretch();
    layout->addWidget(panel);
    return area;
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
    stpItems = Named(new QLabel(QStringLiteral("0 directories listed")), "stpItems");
    stpItems->setFixedWidth(194);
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
    connect(lvwItems->header(), &QHeaderView::sectionClicked, this,
            Guarded(*msgMain, [this](int column) { lvwItemsColumnClick(column); }));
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
    RunStartupStep([] { PrepareDataDir(); });
    FProjectsLoaded = RunStartupStep([this] { Projects.LoadAll(); }, &failure);
    if (!FProjectsLoaded)
        ReportUnreadableStore(Projects, ProjectsFileName, failure);
    FDirectoriesLoaded = RunStartupStep([this] { Directories.LoadAll(); }, &failure);
    if (!FDirectoriesLoaded)
        ReportUnreadableStore(Directories, DirectoriesFileName, failure);

    FillProjectList();
    lvwItems->setUpdatesEnabled(false);
    // All rows in one insertion: one model notification instead of one per directory.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(Directories.Count());
    for (int i = 0; i < Directories.Count(); ++i)
        rows.append(MakeDirectoryRow(Directories.Record(i)));
    lvwItems->addTopLevelItems(rows);
    FitDirectoryColumns(lvwItems);
    lvwItems->setUpdatesEnabled(true);
    ShowDirectoryCount();
    StartSaving();
}

void TfrmMain::ShowDirectoryCount()
{
    stpItems->setText(QString::number(lvwItems->topLevelItemCount()) + QStringLiteral(" directories listed"));
}

template <typename TStore>
void TfrmMain::ReportUnreadableStore(TStore& store, const char* fileName, const QString& reason)
{
    store.Clear();
    ReportError(tr("%1 could not be read, so %3 starts without it. The file was left untouched and will not "
                   "be written while %3 runs.\n\n%2")
                    .arg(DataDir() + QLatin1String(fileName), reason, ProgramDisplayName()));
}

void TfrmMain::AddDirectoryRow(const TDDirectory& directory)
{
    lvwItems->addTopLevelItem(MakeDirectoryRow(directory));
}

void TfrmMain::FillProjectList()
{
    cbxProjects->clear();
    QStringList names;
    names.reserve(Projects.Count());
    for (int i = 0; i < Projects.Count(); ++i)
        names.append(Projects.Record(i).ProjName);
    // The selector keeps its items in alphabetical order.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    cbxProjects->addItems(names);
    cbxProjects->setCurrentIndex(cbxProjects->count() > 0 ? 0 : -1);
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

void TfrmMain::lvwItemsColumnClick(int column)
{
    if (column == FSortColumn)
        FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FSortColumn = column;
    auto* header = lvwItems->headerItem();
    for (int i = 0; i < int(std::size(ListColumns)); ++i) {
        QString caption = QLatin1String(ListColumns[i].Caption);
        if (i == column)
            caption.prepend(FSortOrder == Qt::AscendingOrder ? QStringLiteral("\u25B2 ")
                                                             : QStringLiteral("\u25BC "));
        header->setText(i, caption);
    }
    lvwItems->sortItems(column, FSortOrder);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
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
