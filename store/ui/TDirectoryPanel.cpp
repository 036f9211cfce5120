/*
 * Shows the directory list with its project selector and filters, and carries out the commands on
 * both. The stores and the list model belong to the workspace; the panel changes them and then
 * refreshes the statuses, check results and count itself. Two kinds of number run through the
 * code: a record is a position in the store, a row is a place in the sorted and filtered list, and
 * the model's RecordAt and RowOf translate between them. A new project selection goes through
 * ProjectChanged. Opening a page is asked for by signal, and RecordSubmitted takes in what was
 * sent.
 */
#include "store/ui/TDirectoryPanel.h"

#include "base/UErrorGuard.h"
#include "base/USettings.h"
#include "base/UText.h"
#include "records/UDirectoryChecks.h"
#include "records/USubmissionReport.h"
#include "store/TDirectoryListModel.h"
#include "store/UDirectoryCsv.h"
#include "store/ui/FCheck.h"
#include "store/ui/FDirectory.h"
#include "store/ui/FImport.h"
#include "store/ui/FProject.h"
#include "store/ui/FSubmission.h"
#include "store/ui/USubmissionReportPdf.h"
#include "workspace/TWorkspace.h"

#include "ui_TDirectoryPanel.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <array>
#include <vector>

namespace {

// SaveState and RestoreState share this group name; a change here makes the remembered widths,
// sorting and selection go unread.
const auto StateGroup = QStringLiteral("DirectoryList");
// Each selector entry refers to its own record: two projects may come to share a name.
constexpr int ProjectRecordRole = Qt::UserRole;

// The entry of the status choice for "every status"; the others are the statuses in their stored order.
constexpr int AllStatusesEntry = 0;

// Hands every key pressed in the directory list to the panel's key handler; the key then goes on as usual.
class TListKeyFilter : public QObject
{
public:
    TListKeyFilter(TDirectoryPanel* panel, QObject* parent) : QObject(parent), FPanel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            // The handler takes the key by reference and so needs a variable. A change to it would
            // stay in this copy; the event reaches the list as it came.
            int key = keyEvent->key();
            FPanel->lvwItemsKeyDown(key, keyEvent->modifiers());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TDirectoryPanel* FPanel;
};

// The filter box's keys that lead out of it, for the panel to take.
class TFilterKeyFilter : public QObject
{
public:
    TFilterKeyFilter(TDirectoryPanel* panel, QObject* parent) : QObject(parent), FPanel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The modifiers are tested before the panel is asked, so Ctrl+Down or Shift+Return stays
        // with the box. Returning true uses the key up; a key the panel declines goes on to the
        // box.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier &&
            FPanel->edtFilterKeyDown(static_cast<QKeyEvent*>(event)->key()))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    TDirectoryPanel* FPanel;
};

// Keeps the empty list's hint over the whole visible area of the list.
class TFillParent : public QObject
{
public:
    // The filter is a child of the widget it resizes and goes with it, so FChild cannot be left
    // pointing at a deleted widget.
    TFillParent(QWidget* child, QWidget* parent) : QObject(child), FChild(child)
    {
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reacts to later size changes only. The first geometry is set by UpdateEmptyListHint when
        // it shows the hint.
        if (event->type() == QEvent::Resize)
            FChild->setGeometry(static_cast<QWidget*>(watched)->rect());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* FChild;
};

// Calls back when the watched control's style or font changes (a skin applied later, the user's font).
class TStyleWatch : public QObject
{
public:
    TStyleWatch(QWidget* watched, std::function<void()> changed)
        : QObject(watched), FChanged(std::move(changed))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The callback must not itself change the watched control's style or font, because that
        // would bring it back in here.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            FChanged();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FChanged;
};

// The width a combo box needs to show each of its entries whole: the widest text and what its style puts
// around the text (frame, padding, the drop-down button), a skin's included.
int WholeItemsWidth(const QComboBox& combo)
{
    // The room around the text is found by asking the style to lay out a box 1000 pixels wide. If
    // its text field comes out 960 wide, frame and button take 40; with a widest entry of 120 the
    // result is 120 + 1000 - 960 + 6 = 166. Without entries just the surroundings remain, 46 in
    // this example.
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    constexpr int probe = 1000;
    option.rect = QRect(0, 0, probe, combo.height());
    const QRect field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    int widest = 0;
    for (int i = 0; i < combo.count(); ++i)
        widest = std::max(widest, combo.fontMetrics().horizontalAdvance(combo.itemText(i)));
    // The label is drawn a few pixels inside the field.
    return widest + probe - field.width() + 6;
}

} // namespace

TDirectoryPanel::TDirectoryPanel(TWorkspace& workspace, TMessageDialog& messages, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TDirectoryPanel>()), FWorkspace(workspace),
      FProjects(workspace.Projects()), FDirectories(workspace.Directories()), FRecords(workspace.Records()),
      FMessages(messages)
{
    ui->setupUi(this);
    FModel = &workspace.ListModel();
    ui->lvwItems->setModel(FModel);
    FModel->SetCheckDetail([this](int record) { return CheckDetail(record); });
    connect(&FWorkspace, &TWorkspace::RecordsFailed, this, &TDirectoryPanel::ReportRecordsFailure);
    connect(&FWorkspace, &TWorkspace::UndoAvailable, this, [this](bool available) {
        FListMenu->findChild<QAction*>(QStringLiteral("actUndoDelete"))->setEnabled(available);
    });
    QHeaderView* header = ui->lvwItems->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    // Widths follow the contents when the list is filled, not on every change: measuring tens of thousands
    // of rows on each sort or edit would make the list sluggish. Measures sample rows for the same reason.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setResizeContentsPrecision(250);
    // Grid lines and the selection in the desktop's colours: an item rule of its own draws no selection
    // unless told how.
    ui->lvwItems->setStyleSheet(QStringLiteral(
        "QTreeView#lvwItems::item { min-height: 20px; border-right: 1px solid palette(midlight);"
        " border-bottom: 1px solid palette(midlight); }"
        "QTreeView#lvwItems::item:selected { background: palette(highlight); color: "
        "palette(highlighted-text); }"));

    // The order of the entries is a contract with the handler in WireControls, which turns an
    // entry's index back into a filter: first the entry for everything, then the statuses by
    // number, then the check results by number. An entry put in between shifts those after it.
    ui->cbxStatusFilter->addItem(tr("All"));
    for (int status = 0; status < SubmissionStatusCount; ++status)
        ui->cbxStatusFilter->addItem(SubmissionStatusCaption(TSubmissionStatus(status)));
    // After the statuses, the results of the last check.
    for (int check = 0; check < CheckResultCount; ++check)
        ui->cbxStatusFilter->addItem(tr("Checked: %1").arg(CheckResultCaption(TCheckResult(check))));
    const auto fitStatusChoice = [this] {
        ui->cbxStatusFilter->setMinimumWidth(WholeItemsWidth(*ui->cbxStatusFilter));
    };
    // Called once the entries are complete, since the width comes from the texts that are in the
    // box at that moment.
    fitStatusChoice();
    new TStyleWatch(ui->cbxStatusFilter, fitStatusChoice);
    // A new style or font can need more room. The columns are widened where the text would be cut
    // and otherwise left, so a wider column set by the user survives.
    new TStyleWatch(ui->lvwItems, [this] { KeepColumnTextsWhole(); });

    FEmptyListHint = new QLabel(ui->lvwItems->viewport());
    FEmptyListHint->setObjectName(QStringLiteral("lblEmptyList"));
    FEmptyListHint->setAlignment(Qt::AlignCenter);
    FEmptyListHint->setWordWrap(true);
    FEmptyListHint->setMargin(12);
    // The hint lies over the list's viewport; without this it would catch clicks meant for the
    // list, such as the right click on the empty area.
    FEmptyListHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    new TFillParent(FEmptyListHint, ui->lvwItems->viewport());

    // Reload has to come last. It ends in ProjectChanged, which looks up actions in FListMenu and
    // shows or hides FEmptyListHint, so both must exist by then.
    BuildListMenu();
    SetupShortcuts();
    WireControls();
    Reload();
}

// The model is the workspace's and may outlive the panel: it stops asking the panel.
TDirectoryPanel::~TDirectoryPanel()
{
    FModel->SetCheckDetail({});
}

void TDirectoryPanel::BuildListMenu()
{
    FListMenu = new QMenu(this);
    FListMenu->setObjectName(QStringLiteral("mnuList"));
    // The object names are more than labels: UpdateCommandState, SetStoresAvailable and the
    // handler of UndoAvailable find the actions by them and use the result at once. A name changed
    // here has to be changed there too.
    const auto menuAction = [this](const char* name, const QString& caption, auto handler) {
        auto* action = FListMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, Guarded(FMessages, handler));
        return action;
    };
    menuAction("actSetStatus", tr("&Status and Note..."), [this] { EditSubmissionClick(); });
    FListMenu->addSeparator();
    menuAction("actImportCsv", tr("&Import Directories from CSV..."), [this] { ImportCsvClick(); });
    menuAction("actImportClipboard", tr("Import Directories from the C&lipboard..."),
               [this] { ImportClipboardClick(); });
    menuAction("actExportCsv", tr("&Export Directories to CSV..."), [this] { ExportCsvClick(); });
    FListMenu->addSeparator();
    menuAction("actCheckDirectories", tr("&Check Directories..."), [this] { CheckDirectoriesClick(); });
    menuAction("actDeleteUnreachable", tr("Delete the U&nreachable Directories..."),
               [this] { DeleteUnreachableClick(); });
    FListMenu->addSeparator();
    menuAction("actExportReport", tr("Export Submission &Report..."), [this] { ExportReportClick(); });
    FListMenu->addSeparator();
    QAction* undo = menuAction("actUndoDelete", tr("&Undo Delete"), [this] { UndoDelete(); });
    undo->setShortcut(QKeySequence::Undo);
    // Only while the panel has the focus: elsewhere Ctrl+Z belongs to the text being edited.
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut's context refers to the widgets that hold the action. The panel therefore has to
    // hold it itself, besides the menu, for Ctrl+Z to work while the focus is in the panel.
    addAction(undo);
    // Nothing can be undone at the start; from then on the workspace's UndoAvailable signal
    // switches the action.
    undo->setEnabled(false);
    ui->btnListMenu->setMenu(FListMenu);
}

void TDirectoryPanel::SetupShortcuts()
{
    auto* find = new QShortcut(QKeySequence::Find, this, this, &TDirectoryPanel::FocusFilter);
    find->setObjectName(QStringLiteral("scFind"));
    // The find key works from anywhere in the window, unlike Delete and Undo below and above,
    // which would take keys away from text being edited.
    find->setContext(Qt::WindowShortcut);
    // Delete acts on directories only from the list: in a text box it deletes text.
    auto* erase = new QShortcut(QKeySequence::Delete, ui->lvwItems);
    erase->setObjectName(QStringLiteral("scDeleteDirectory"));
    erase->setContext(Qt::WidgetShortcut);
    // Goes through the same handler as the button, so the key also asks before it deletes and does
    // nothing while the directories are unavailable.
    connect(erase, &QShortcut::activated, this, Guarded(FMessages, [this] { btnDeleteDirectoryClick(); }));
}

void TDirectoryPanel::WireControls()
{
    const auto onClick = [this](QPushButton* button, void (TDirectoryPanel::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                Guarded(FMessages, [this, handler] { (this->*handler)(); }));
    };
    onClick(ui->btnAddProject, &TDirectoryPanel::btnAddProjectClick);
    onClick(ui->btnEditProject, &TDirectoryPanel::btnEditProjectClick);
    onClick(ui->btnDeleteProject, &TDirectoryPanel::btnDeleteProjectClick);
    onClick(ui->btnAddDirectory, &TDirectoryPanel::btnAddDirectoryClick);
    onClick(ui->btnEditDirectory, &TDirectoryPanel::btnEditDirectoryClick);
    onClick(ui->btnDeleteDirectory, &TDirectoryPanel::btnDeleteDirectoryClick);
    onClick(ui->btnGoDirectory, &TDirectoryPanel::btnGoDirectoryClick);
    connect(ui->lvwItems->header(), &QHeaderView::sectionClicked, this,
            Guarded(FMessages, [this](int column) { lvwItemsColumnClick(column); }));
    connect(ui->lvwItems, &QAbstractItemView::doubleClicked, this,
            Guarded(FMessages, [this] { lvwItemsDblClick(); }));
    connect(ui->lvwItems, &QWidget::customContextMenuRequested, this, &TDirectoryPanel::ListContextMenu);
    // Each filter object is a child of the control it watches and is deleted with it.
    ui->lvwItems->installEventFilter(new TListKeyFilter(this, ui->lvwItems));
    ui->edtFilter->installEventFilter(new TFilterKeyFilter(this, ui->edtFilter));
    // This signal comes for selections made by code as well. Where several changes to the selector
    // belong together, in FillProjectList and btnDeleteProjectClick, the signal is blocked and
    // ProjectChanged called once at the end.
    connect(ui->cbxProjects, &QComboBox::currentIndexChanged, this, &TDirectoryPanel::ProjectChanged);
    connect(ui->edtFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The filter is set before the count, because ShowDirectoryCount reads the rows the model
        // has left.
        FModel->SetFilterText(text);
        ShowDirectoryCount();
    });
    connect(ui->cbxStatusFilter, &QComboBox::currentIndexChanged, this, [this](int entry) {
        // Turns the entry back into one of two filters. With four statuses, say, entry 0 is
        // everything, entries 1 to 4 are statuses 0 to 3, and entry 5 is check result 5 - 1 - 4 =
        // 0. Both filters are set each time, with -1 for the one not chosen, so a status and a
        // check result are not asked for together.
        const bool check = entry > SubmissionStatusCount;
        FModel->SetStatusFilter(entry == AllStatusesEntry || check ? -1 : entry - 1);
        FModel->SetCheckFilter(check ? entry - 1 - SubmissionStatusCount : -1);
        ShowDirectoryCount();
    });
}

void TDirectoryPanel::SetStoresAvailable(bool projects, bool directories)
{
    // Disabling the buttons is not enough: the Delete key, the row menu and callers reach the same
    // handlers. Those look at these flags before they change a store.
    FProjectsAvailable = projects;
    FDirectoriesAvailable = directories;
    for (QPushButton* button : {ui->btnAddProject, ui->btnEditProject, ui->btnDeleteProject})
        button->setEnabled(projects);
    for (QPushButton* button : {ui->btnAddDirectory, ui->btnEditDirectory, ui->btnDeleteDirectory})
        button->setEnabled(directories);
    FListMenu->findChild<QAction*>(QStringLiteral("actImportCsv"))->setEnabled(directories);
    FListMenu->findChild<QAction*>(QStringLiteral("actImportClipboard"))->setEnabled(directories);
    FListMenu->findChild<QAction*>(QStringLiteral("actDeleteUnreachable"))->setEnabled(directories);
}

void TDirectoryPanel::Reload()
{
    // The run is remembered as a store position, which may mean another directory after a reload.
    // The model is reloaded first, since the check results and statuses that follow are handed to
    // it by store position.
    FRunRecord = -1;
    FModel->Reload();
    ShowChecks();
    // The selected project's statuses and count are shown once, by the project list, on the list in place.
    FillProjectList();
    FitColumnsToContents();
}

// Measuring the cells of a long list is the costly part of filling it. A list filled while hidden (at the
// start) is measured by RestoreState, and only in the columns without a remembered width.
void TDirectoryPanel::FitColumnsToContents()
{
    if (isVisible())
        ui->lvwItems->header()->resizeSections(QHeaderView::ResizeToContents);
    // Runs for a hidden list too: it measures captions and status names and no rows, so its cost
    // does not grow with the list.
    KeepColumnTextsWhole();
}

// Fitting measures sample rows and the captions as they are: a fitted column also takes the room its caption
// needs with a sort mark before it, and the Status column that of its longest status, shown or not. A
// width the user chose (remembered) is left as it is.
void TDirectoryPanel::KeepColumnTextsWhole()
{
    for (int column = 0; column < FModel->columnCount(); ++column)
        KeepColumnTextWhole(column);
}

void TDirectoryPanel::KeepColumnTextWhole(int column)
{
    QHeaderView* header = ui->lvwItems->header();
    // The hint covers the caption as it is now. The sorted column's caption has its mark already;
    // the others get the mark's width added, so that a click on them later does not cut the text.
    int needed = header->sectionSizeHint(column);
    if (column != FModel->SortColumn())
        needed += header->fontMetrics().horizontalAdvance(QStringLiteral("\u25BC "));
    if (column == TDirectoryListModel::colStatus) {
        // A cell is described by hand because the longest status need not be in the list. The
        // style is asked for the size, so its padding counts, and HasDisplay is what makes it take
        // the text into account.
        QStyleOptionViewItem cell;
        cell.initFrom(ui->lvwItems);
        cell.features = QStyleOptionViewItem::HasDisplay;
        cell.font = ui->lvwItems->font();
        cell.fontMetrics = ui->lvwItems->fontMetrics();
        for (int status = 0; status < SubmissionStatusCount; ++status) {
            cell.text = SubmissionStatusCaption(TSubmissionStatus(status));
            needed = std::max(needed, ui->lvwItems->style()
                                          ->sizeFromContents(QStyle::CT_ItemViewItem, &cell, {}, ui->lvwItems)
                                          .width());
        }
    }
    // Columns are widened and not narrowed here: with 90 needed, a column of 70 becomes 90 and one
    // of 200 stays.
    if (header->sectionSize(column) < needed)
        header->resizeSection(column, needed);
}

// Projects -----------------------------------------------------------------------------------------------

int TDirectoryPanel::SelectedProject() const
{
    // The entry carries the record's address as a number, put there by FillProjectList. With
    // nothing selected the value is invalid and reads as 0, which gives -1. An entry must go, or
    // the selector be filled anew, when its record leaves the store.
    const auto* project =
        reinterpret_cast<const TDProject*>(ui->cbxProjects->currentData(ProjectRecordRole).value<quintptr>());
    return project ? FProjects.IndexOfRecord(project) : -1;
}

QString TDirectoryPanel::SelectedProjectName() const
{
    const int index = SelectedProject();
    // An empty name doubles as "no project selected"; the record handling below tests for it.
    return index < 0 ? QString() : FProjects.Record(index).ProjName;
}

void TDirectoryPanel::FillProjectList()
{
    // Clearing and filling would signal a changed selection along the way, with entries half in
    // place. The signal is held back and ProjectChanged is called once at the end.
    const QSignalBlocker quiet(ui->cbxProjects);
    ui->cbxProjects->clear();
    std::vector<int> order(size_t(FProjects.Count()));
    for (int i = 0; i < FProjects.Count(); ++i)
        order[size_t(i)] = i;
    // The selector keeps its items in alphabetical order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        // Names that differ only in letter case count as equal here; the stable sort then keeps
        // them in store order, so they do not change places between two fillings.
        return FProjects.Record(a).ProjName.compare(FProjects.Record(b).ProjName, Qt::CaseInsensitive) < 0;
    });
    // Added in one step: a thousand single insertions would each tell the selector's view.
    auto* entries = qobject_cast<QStandardItemModel*>(ui->cbxProjects->model());
    QList<QStandardItem*> items;
    items.reserve(qsizetype(order.size()));
    for (const int index : order) {
        const TDProject& project = FProjects.Record(index);
        const QVariant record = QVariant::fromValue(quintptr(&project));
        // If the selector has some other kind of model, the entries go in one by one. addItem puts
        // its data under Qt::UserRole, which is ProjectRecordRole, so lookups work the same either
        // way.
        if (!entries) {
            ui->cbxProjects->addItem(project.ProjName, record);
            continue;
        }
        auto* item = new QStandardItem(project.ProjName);
        item->setData(record, ProjectRecordRole);
        items.append(item);
    }
    if (entries)
        entries->invisibleRootItem()->appendRows(items);
    // The first entry is selected for now; callers that want another one select it afterwards,
    // which brings ProjectChanged a second time if the entry differs.
    ui->cbxProjects->setCurrentIndex(ui->cbxProjects->count() > 0 ? 0 : -1);
    ProjectChanged();
}

void TDirectoryPanel::SelectProjectRecord(const TDProject* project)
{
    // Looks for the record and not the name, since names may repeat. A record without an entry
    // leaves the selection alone.
    const int entry = ui->cbxProjects->findData(QVariant::fromValue(quintptr(project)), ProjectRecordRole);
    if (entry >= 0)
        ui->cbxProjects->setCurrentIndex(entry);
}

// Selects the entry equal to name without regard to letter case, or nothing.
void TDirectoryPanel::SelectProjectNamed(const QString& name)
{
    ui->cbxProjects->setCurrentIndex(ui->cbxProjects->findText(name, Qt::MatchFixedString));
}

void TDirectoryPanel::ProjectChanged()
{
    // A run belongs to one project and ends with the change. ShowStatuses must come before
    // ShowDirectoryCount, because it sets FProjectHasRecords, which decides the wording. Listeners
    // get -1 when no project is selected.
    FRunRecord = -1;
    ShowStatuses();
    ShowDirectoryCount();
    UpdateCommandState();
    emit ProjectSelected(SelectedProject());
}

void TDirectoryPanel::btnAddProjectClick()
{
    if (!FProjectsAvailable)
        return;
    TfrmProject dialog(FProjects, FMessages, this);
    dialog.SetStore([this](int, const TDProject& project) { FWorkspace.AddProject(project); });
    // Cancel changes nothing, the selection included: the next Fill writes the project selected before.
    if (dialog.exec() != mrOk)
        return;
    FillProjectList();
    // The dialog does not tell where the new record was put, so its entry is found by the name the
    // user typed.
    SelectProjectNamed(dialog.edtProjName->text());
}

void TDirectoryPanel::btnEditProjectClick()
{
    const int index = SelectedProject();
    if (index < 0 || !FProjectsAvailable)
        return;
    // The address is noted before the dialog runs, because an edit can change the name and with it
    // the entry's alphabetical place. This holds as long as replacing a project leaves the record
    // at its address.
    const TDProject* project = &FProjects.Record(index);
    TfrmProject dialog(FProjects, FMessages, this);
    dialog.setWindowTitle(tr("Edit Project"));
    // EditIndex comes before LoadProjectIntoControls, which reads the record at that position.
    dialog.EditIndex = index;
    dialog.LoadProjectIntoControls();
    dialog.SetStore(
        [this](int edited, const TDProject& record) { FWorkspace.ReplaceProject(edited, record); });
    if (dialog.exec() != mrOk)
        return;
    FillProjectList();
    SelectProjectRecord(project);
}

void TDirectoryPanel::btnDeleteProjectClick()
{
    const int index = SelectedProject();
    if (index < 0 || !FProjectsAvailable)
        return;
    const QString name = FProjects.Record(index).ProjName;
    if (FMessages.Show(tr("Delete the project \"%1\"?").arg(name), TMsgKind::Information,
                       TMsgButtons::OkCancel) != mrOk)
        return;
    FWorkspace.DeleteProject(index);
    // The selector still shows the deleted project at this point. Its entry is removed by its
    // place in the selector, which is alphabetical and need not equal index, the place in the
    // store.
    const int entry = ui->cbxProjects->currentIndex();
    {
        const QSignalBlocker quiet(ui->cbxProjects);
        ui->cbxProjects->removeItem(entry);
        ui->cbxProjects->setCurrentIndex(-1);
        // The store position picks the entry of the alphabetical selector that is selected next.
        if (index < ui->cbxProjects->count())
            ui->cbxProjects->setCurrentIndex(index);
        // When the last store position was deleted, the one before it is tried. With three
        // projects and index 2 deleted, two entries are left, 2 is past the end, and entry 1 is
        // selected. After the last project is gone nothing is selected.
        if (ui->cbxProjects->currentIndex() < 0 && index - 1 >= 0 && index - 1 < ui->cbxProjects->count())
            ui->cbxProjects->setCurrentIndex(index - 1);
    }
    // Called by hand because the signal was blocked, and also when no project is left, so the
    // Status column empties and listeners hear -1.
    ProjectChanged();
}

// Directories --------------------------------------------------------------------------------------------

int TDirectoryPanel::SelectedDirectory() const
{
    // selectedRows counts a row only when all of its cells are selected, which is why SelectRow
    // selects by rows.
    const QModelIndexList rows = ui->lvwItems->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : FModel->RecordAt(rows.first().row());
}

void TDirectoryPanel::SelectDirectory(int record)
{
    // A directory hidden by the filters is made visible by clearing both of them. Since
    // ShowChangedStatuses comes through here, giving a directory a status that the status filter
    // leaves out also resets the filters.
    if (FModel->RowOf(record) < 0) {
        ui->edtFilter->clear();
        ui->cbxStatusFilter->setCurrentIndex(AllStatusesEntry);
    }
    // Asked again, because clearing the filters changes the rows. A record that still has no row
    // is left unselected.
    const int row = FModel->RowOf(record);
    if (row < 0)
        return;
    SelectRow(row);
    ui->lvwItems->scrollTo(FModel->index(row, 0), QAbstractItemView::EnsureVisible);
}

void TDirectoryPanel::SelectRow(int row)
{
    const QModelIndex index = FModel->index(row, 0);
    // The current index is where the keyboard continues from, and the selection is what the
    // commands act on. Both are set, so that the arrow keys and Enter start from the row that is
    // highlighted.
    ui->lvwItems->setCurrentIndex(index);
    ui->lvwItems->selectionModel()->select(index,
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TDirectoryPanel::SelectRowAfterDelete(int row)
{
    ui->lvwItems->clearSelection();
    // The wanted row may lie past the end of a short or filtered list: 500 in a list of 20 rows
    // becomes 19. In an empty list it becomes -1 and nothing is selected.
    if (row >= FModel->rowCount())
        row = FModel->rowCount() - 1;
    if (row >= 0)
        SelectRow(row);
}

void TDirectoryPanel::btnAddDirectoryClick()
{
    if (!FDirectoriesAvailable)
        return;
    TfrmDirectory dialog(FDirectories, FMessages, this);
    dialog.SetStore([this](int, const TDDirectory& directory) { FWorkspace.AddDirectory(directory); });
    if (dialog.exec() != mrOk)
        return;
    AfterDirectoryAdded();
}

void TDirectoryPanel::AfterDirectoryAdded()
{
    // Takes the last record in the store for the new one, so it must be called right after the
    // addition, before anything else changes the store. UndoDelete uses it for a single directory
    // brought back.
    const int record = FDirectories.Count() - 1;
    // Checks are stored by title and address, so a directory that comes back, or is entered again
    // the same, finds its earlier result. Just this one record is updated, not the whole column.
    if (FChecks) {
        const QHash<TSubmissionDirectory, TDirectoryCheck> checks = FChecks->All();
        const auto check = checks.constFind(TWorkspace::KeyOf(FDirectories.Record(record)));
        if (check != checks.cend())
            FModel->SetRecordCheck(record, int(check->Result));
    }
    const QString project = SelectedProjectName();
    // The project may already have a record for this title and address; the row then shows its
    // status at once. Without a project the record gets no status.
    if (!project.isEmpty())
        FModel->SetRecordStatus(
            record, int(FRecords.Record(project, TWorkspace::KeyOf(FDirectories.Record(record))).Status));
    SelectDirectory(record);
    ShowDirectoryCount();
}

void TDirectoryPanel::btnEditDirectoryClick()
{
    const int record = SelectedDirectory();
    if (record < 0 || !FDirectoriesAvailable)
        return;
    TfrmDirectory dialog(FDirectories, FMessages, this);
    dialog.setWindowTitle(tr("Edit Directory"));
    dialog.EditIndex = record;
    dialog.LoadDirectoryIntoControls();
    dialog.SetStore(
        [this](int edited, const TDDirectory& directory) { FWorkspace.ReplaceDirectory(edited, directory); });
    if (dialog.exec() != mrOk)
        return;
    // An edit can make the directory fall out of the filter; RowOf then gives -1 and the list
    // scrolls to its top.
    ui->lvwItems->scrollTo(FModel->index(std::max(0, FModel->RowOf(record)), 0));
}

void TDirectoryPanel::btnDeleteDirectoryClick()
{
    const int record = SelectedDirectory();
    if (record < 0 || !FDirectoriesAvailable)
        return;
    // The key is a copy taken before the deletion.
    const TSubmissionDirectory key = TWorkspace::KeyOf(FDirectories.Record(record));
    if (FMessages.Show(tr("Delete the directory \"%1\"?").arg(key.Title), TMsgKind::Information,
                       TMsgButtons::OkCancel) != mrOk)
        return;
    FWorkspace.DeleteDirectory(record);
    FRunRecord = -1; // store positions after it moved
    ShowDirectoryCount();
    // The store position picks the row that is selected next, whatever order the list shows.
    SelectRowAfterDelete(record);
}

void TDirectoryPanel::UndoDelete()
{
    // The workspace says what kind of change it took back, and each case refreshes just the parts
    // that kind touches: the statuses for a sending, the selector for a project, one record for a
    // directory.
    const TWorkspace::TUndone undone = FWorkspace.Undo();
    switch (undone.Kind) {
    case TWorkspace::TUndone::TKind::Nothing:
        emit StatusMessage(tr("There is no deletion to undo."));
        return;
    case TWorkspace::TUndone::TKind::Sending:
        ShowChangedStatuses();
        emit StatusMessage(tr("The record of %1 for %2 is taken back.").arg(undone.Name, undone.Project));
        return;
    case TWorkspace::TUndone::TKind::Project:
        // The selector is filled anew because the project returns to its alphabetical place;
        // Position is its place in the store and serves to find the entry.
        FillProjectList();
        SelectProjectRecord(&FProjects.Record(undone.Position));
        emit StatusMessage(tr("The project \"%1\" is back.").arg(undone.Name));
        return;
    case TWorkspace::TUndone::TKind::Directory:
        AfterDirectoryAdded();
        emit StatusMessage(tr("The directory \"%1\" is back.").arg(undone.Name));
        return;
    case TWorkspace::TUndone::TKind::Directories:
        // Several directories coming back can shift the store positions of others. The check
        // results and statuses are kept by position, so both columns are built again in full.
        ShowChecks();
        ShowStatuses();
        ShowDirectoryCount();
        emit StatusMessage(tr("%n directories are back.", nullptr, undone.Count));
        return;
    }
}

// Sorting, opening, keys ---------------------------------------------------------------------------------

void TDirectoryPanel::lvwItemsColumnClick(int column)
{
    // A click on the sorted column turns the order round; a click on another column keeps the
    // present direction. Sorted descending by column 0, a click on column 2 sorts that descending,
    // and a second click makes it ascending.
    Qt::SortOrder order = FModel->SortOrder();
    if (column == FModel->SortColumn())
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FModel->sort(column, order);
    // The sort mark comes before the caption: the column grows when the caption would be cut.
    KeepColumnTextWhole(column);
}

void TDirectoryPanel::OpenSelectedDirectory()
{
    const int record = SelectedDirectory();
    if (record < 0)
        return;
    // Opening the directory the run stands at leaves the run going, so the same page can be opened
    // again without losing the place.
    if (record != FRunRecord && FRunRecord >= 0) {
        // A directory opened by hand ends the run.
        FRunRecord = -1;
        ShowDirectoryCount();
    }
    // Kept as title and address, not as a position, so SaveState can write it and RestoreState can
    // find the directory after the list has changed.
    FLastOpened = TWorkspace::KeyOf(FDirectories.Record(record));
    emit OpenDirectoryRequested(FLastOpened);
}

void TDirectoryPanel::lvwItemsDblClick()
{
    OpenSelectedDirectory();
}

void TDirectoryPanel::btnGoDirectoryClick()
{
    OpenSelectedDirectory();
}

void TDirectoryPanel::lvwItemsKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // The row that shows as current is the one Enter opens, selected or not.
    const QModelIndex current = ui->lvwItems->currentIndex();
    // OpenSelectedDirectory goes by the selection, so a current row that is not the selected one
    // is selected first. Records are compared, as SelectedDirectory returns a store position.
    if (current.isValid() && FModel->RecordAt(current.row()) != SelectedDirectory())
        SelectRow(current.row());
    OpenSelectedDirectory();
}

bool TDirectoryPanel::edtFilterKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In an empty list there is nowhere to go. Down is still used up, while Return and Enter
        // are handed back to the box.
        if (FModel->rowCount() == 0)
            return key == Qt::Key_Down;
        // A directory that is selected and still listed stays selected; otherwise the first row is
        // taken, so the keyboard has a row to start from.
        if (SelectedDirectory() < 0 || FModel->RowOf(SelectedDirectory()) < 0)
            SelectRow(0);
        ui->lvwItems->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Escape:
        // The first Escape empties the box. With the box already empty the key is declined and
        // goes on to whatever else handles it.
        if (ui->edtFilter->text().isEmpty())
            return false;
        ui->edtFilter->clear();
        return true;
    default:
        return false;
    }
}

QWidget* TDirectoryPanel::ListWidget() const
{
    return ui->lvwItems;
}

// How many rows of the list, besides the current one, the selected project has neither sent nor skipped.
int TDirectoryPanel::RunLeft(int currentRow) const
{
    int left = 0;
    // Rows above the current one count too. A run that began in the middle can therefore reach the
    // end of the list with some still left.
    for (int row = 0; row < FModel->rowCount(); ++row)
        if (row != currentRow &&
            FModel->StatusOfRecord(FModel->RecordAt(row)) == int(TSubmissionStatus::NotSubmitted))
            ++left;
    return left;
}

void TDirectoryPanel::NextDirectoryClick()
{
    const QString project = SelectedProjectName();
    if (project.isEmpty()) {
        emit StatusMessage(tr("Select a project first: the run goes through the list for it."));
        return;
    }
    const int selected = SelectedDirectory();
    // The search starts below the selected row: with row 4 selected it starts at 5. With no
    // selection, or with a selected directory that has no row and so gives -1, it starts at row 0.
    const int from = selected >= 0 ? FModel->RowOf(selected) + 1 : 0;
    int next = -1;
    for (int row = std::max(0, from); row < FModel->rowCount() && next < 0; ++row)
        if (FModel->StatusOfRecord(FModel->RecordAt(row)) == int(TSubmissionStatus::NotSubmitted))
            next = row;
    // The search does not wrap round to the top. At the end of the list the run is over and the
    // count goes back to its usual text.
    if (next < 0) {
        FRunRecord = -1;
        ShowDirectoryCount();
        emit StatusMessage(tr("No directory is left for %1 after this one in the list.").arg(project));
        return;
    }
    SelectRow(next);
    ui->lvwItems->scrollTo(FModel->index(next, 0), QAbstractItemView::PositionAtCenter);
    // Noted as a store position, so sorting or filtering in the middle of a run does not lose the
    // place. It has to be set before ShowDirectoryCount, which shows the run's progress from it.
    FRunRecord = FModel->RecordAt(next);
    FLastOpened = TWorkspace::KeyOf(FDirectories.Record(FRunRecord));
    ShowDirectoryCount();
    emit NextDirectoryOpened(FLastOpened);
}

void TDirectoryPanel::SkipDirectoryClick()
{
    const QString project = SelectedProjectName();
    const int record = SelectedDirectory();
    // Without a project or a selected directory nothing is marked, and NextDirectoryClick below
    // deals with the missing project.
    if (!project.isEmpty() && record >= 0) {
        if (!FRecords.SetStatus(project, TWorkspace::KeyOf(FDirectories.Record(record)),
                                TSubmissionStatus::Skipped)) {
            // The run stops here, so it does not move past a directory whose skipping was not
            // recorded.
            ReportRecordsFailure(FRecords.LastError());
            return;
        }
        // Keeps the skipped directory selected, and NextDirectoryClick continues from it.
        ShowChangedStatuses();
    }
    NextDirectoryClick();
}

void TDirectoryPanel::FocusFilter()
{
    // Selecting the old text lets the next key typed replace it.
    ui->edtFilter->setFocus(Qt::ShortcutFocusReason);
    ui->edtFilter->selectAll();
}

void TDirectoryPanel::ListContextMenu(const QPoint& position)
{
    const QModelIndex index = ui->lvwItems->indexAt(position);
    // A right click on a row makes that the selected one, because the commands in the menu act on
    // the selection. A click below the rows keeps the selection, and without one there is no menu.
    if (index.isValid())
        SelectDirectory(FModel->RecordAt(index.row()));
    if (SelectedDirectory() < 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuRow"));
    const auto add = [this, &menu](const QString& caption, auto handler) {
        connect(menu.addAction(caption), &QAction::triggered, this, Guarded(FMessages, handler));
    };
    add(tr("&Go to Directory"), [this] { btnGoDirectoryClick(); });
    add(tr("&Status and Note..."), [this] { EditSubmissionClick(); });
    QMenu* statuses = menu.addMenu(tr("Mark &as"));
    // The loop's value is captured by copy, so each entry keeps its own status.
    for (int status = 0; status < SubmissionStatusCount; ++status)
        connect(statuses->addAction(SubmissionStatusCaption(TSubmissionStatus(status))), &QAction::triggered,
                this, Guarded(FMessages, [this, status] { SetSelectedStatus(TSubmissionStatus(status)); }));
    statuses->setEnabled(SelectedProject() >= 0);
    if (FChecks) {
        // A directory that has no check gives a default entry with an empty new address, so the
        // command is not offered. The caption is cut to 100 characters to keep the menu narrow;
        // TakeNewAddressClick reads the full address again.
        const TDirectoryCheck check =
            FChecks->All().value(TWorkspace::KeyOf(FDirectories.Record(SelectedDirectory())));
        if (check.Result == TCheckResult::Moved && !check.MovedTo.isEmpty())
            add(tr("Take the &New Address: %1").arg(check.MovedTo.left(100)),
                [this] { TakeNewAddressClick(); });
    }
    menu.addSeparator();
    add(tr("&Edit Directory..."), [this] { btnEditDirectoryClick(); });
    add(tr("&Delete Directory"), [this] { btnDeleteDirectoryClick(); });
    menu.exec(ui->lvwItems->viewport()->mapToGlobal(position));
}

// Submission records -------------------------------------------------------------------------------------

QString TDirectoryPanel::StatusName(int status) const
{
    // A number outside the range, such as the -1 for "no status", gives an empty text.
    return status >= 0 && status < SubmissionStatusCount ? SubmissionStatusCaption(TSubmissionStatus(status))
                                                         : QString();
}

void TDirectoryPanel::ShowStatuses()
{
    QStringList names;
    for (int status = 0; status < SubmissionStatusCount; ++status)
        names.append(StatusName(status));
    const QString project = SelectedProjectName();
    // One value for each directory, by store position. -1 stands for no status and stays when no
    // project is selected; with a project, a directory without a record counts as not submitted.
    std::vector<qint8> statuses(size_t(FDirectories.Count()), qint8(-1));
    FProjectHasRecords = false;
    if (!project.isEmpty()) {
        // The project's records are read once into a table, so the loop below makes one quick
        // lookup per directory and does not ask the records for each.
        QHash<TSubmissionDirectory, TSubmissionStatus> recorded;
        for (const TSubmissionRecord& record : FRecords.ProjectRecords(project))
            recorded.insert(record.Directory, record.Status);
        FProjectHasRecords = !recorded.isEmpty();
        for (int i = 0; i < FDirectories.Count(); ++i)
            statuses[size_t(i)] = qint8(
                recorded.value(TWorkspace::KeyOf(FDirectories.Record(i)), TSubmissionStatus::NotSubmitted));
    }
    FModel->SetStatuses(std::move(statuses), names);
    // The check results filter without a project too.
    ui->cbxStatusFilter->setEnabled(true);
}

void TDirectoryPanel::ShowDirectoryCount()
{
    const int listed = FModel->rowCount();
    // The run's text is shown while its directory has a row. If a filter hides it, the usual count
    // appears, but the run is not ended and its text returns with the row. In row 4 with 12 others
    // unsent the text begins "Directory 5" and names 12 as left.
    const int runRow = FRunRecord >= 0 ? FModel->RowOf(FRunRecord) : -1;
    if (runRow >= 0 && !SelectedProjectName().isEmpty()) {
        emit DirectoryCountChanged(tr("Directory %1 \u00B7 %n left for %2", nullptr, RunLeft(runRow))
                                       .arg(runRow + 1)
                                       .arg(SelectedProjectName()));
        UpdateEmptyListHint();
        return;
    }
    QString text = tr("%n directories listed", nullptr, listed);
    const QString project = SelectedProjectName();
    // FProjectHasRecords dates from the last ShowStatuses, so after records change that has to run
    // before this. A project without records gets the plain count.
    if (FProjectHasRecords)
        text = tr("%n directories listed \u00B7 %1 submitted for %2", nullptr, listed)
                   .arg(FRecords.SubmittedCount(project))
                   .arg(project);
    emit DirectoryCountChanged(text);
    UpdateEmptyListHint();
}

void TDirectoryPanel::UpdateEmptyListHint()
{
    // Has to follow each change in the number of rows; ShowDirectoryCount therefore ends with it
    // on both of its ways out.
    if (FModel->rowCount() > 0) {
        FEmptyListHint->hide();
        return;
    }
    FEmptyListHint->setText(
        FDirectories.Count() == 0
            ? tr("The list is empty. Add a directory with Add Directory, or bring a list in with "
                 "List > Import Directories from CSV.")
            : tr("No directory matches the filter."));
    // The hint may not have seen a resize yet, so it is fitted to the visible area before it
    // appears.
    FEmptyListHint->setGeometry(ui->lvwItems->viewport()->rect());
    FEmptyListHint->show();
}

void TDirectoryPanel::UpdateCommandState()
{
    // Only the menu entries are switched here. EditSubmissionClick and ExportReportClick test for
    // a project themselves, as they can be reached by other ways, such as the row menu.
    const bool project = SelectedProject() >= 0;
    FListMenu->findChild<QAction*>(QStringLiteral("actExportReport"))->setEnabled(project);
    FListMenu->findChild<QAction*>(QStringLiteral("actSetStatus"))->setEnabled(project);
}

void TDirectoryPanel::ReportRecordsFailure(const QString& reason)
{
    ReportFailure(FMessages, tr("The submission records could not be changed: %1").arg(reason));
}

void TDirectoryPanel::SetSelectedStatus(TSubmissionStatus status)
{
    const QString project = SelectedProjectName();
    const int record = SelectedDirectory();
    if (project.isEmpty() || record < 0)
        return;
    // On failure the list is left as it is, so it does not show a status that was not recorded.
    if (!FRecords.SetStatus(project, TWorkspace::KeyOf(FDirectories.Record(record)), status)) {
        ReportRecordsFailure(FRecords.LastError());
        return;
    }
    ShowChangedStatuses();
}

void TDirectoryPanel::EditSubmissionClick()
{
    const QString project = SelectedProjectName();
    const int record = SelectedDirectory();
    if (project.isEmpty() || record < 0) {
        FMessages.Show(tr("Select a project and a directory first."), TMsgKind::Information, TMsgButtons::Ok);
        return;
    }
    // The key is fixed before the dialog opens, so the answer is stored for the directory the
    // dialog was opened for.
    const TSubmissionDirectory key = TWorkspace::KeyOf(FDirectories.Record(record));
    TfrmSubmission dialog(FRecords.Record(project, key), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!FRecords.SetAnswer(project, key, dialog.Answer())) {
        ReportRecordsFailure(FRecords.LastError());
        return;
    }
    ShowChangedStatuses();
}

void TDirectoryPanel::RecordSubmitted(const TSubmissionDirectory& directory, const TSubmissionLines& lines)
{
    const QString project = SelectedProjectName();
    if (project.isEmpty()) {
        emit StatusMessage(tr("A form was sent to %1; no project is selected, so nothing was recorded.")
                               .arg(directory.Title));
        return;
    }
    int listed = -1;
    // Compares title and address and stops at the first match. The form may have gone to a
    // directory that is no longer listed; then nothing is recorded and no message appears.
    for (int i = 0; i < FDirectories.Count() && listed < 0; ++i)
        if (TWorkspace::KeyOf(FDirectories.Record(i)) == directory)
            listed = i;
    if (listed < 0)
        return;
    // The status the list shows for the project is the recorded one: no second look into the records.
    const TSubmissionStatus before = TSubmissionStatus(std::max(0, FModel->StatusOfRecord(listed)));
    // The earlier status had to be read before this call and before ShowChangedStatuses, because
    // the message for a repeated sending names the status the record keeps.
    const TSendingOutcome outcome = FWorkspace.RecordSending(project, directory, lines);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (outcome == TSendingOutcome::Failed) {
        emit StatusMessage(tr("A form was sent to %1, but it could not be recorded: %2")
                               .arg(directory.Title, FRecords.LastError()));
        return;
    }
    ShowChangedStatuses();
    // The time is shown in the user's own zone and short format.
    const QString at = QLocale().toString(now.toLocalTime().time(), QLocale::ShortFormat);
    // A status the user set, or the first submission's time, is never replaced by a later sending.
    if (outcome == TSendingOutcome::AddedToHistory)
        emit StatusMessage(
            tr("A form was sent to %1 again at %2; its record stays %3. Ctrl+Z takes the sending "
               "back.")
                .arg(directory.Title, at, SubmissionStatusName(before)));
    else
        emit StatusMessage(tr("Recorded: %1 submitted to %2 at %3. Ctrl+Z takes it back.")
                               .arg(project, directory.Title, at));
}

// After a record changed: the Status column and the counts anew, the selected row kept.
void TDirectoryPanel::ShowChangedStatuses()
{
    // The selection is kept as a store position and not as a row, since a changed status can move
    // the row or take it out of the list.
    const int selected = SelectedDirectory();
    ShowStatuses();
    if (selected >= 0)
        SelectDirectory(selected);
    ShowDirectoryCount();
}

// CSV in and out -----------------------------------------------------------------------------------------

QString TDirectoryPanel::AskFile(TFileQuestion question, const QString& caption, const QString& filter,
                                 QString* chosenFilter) const
{
    // A chooser set by the caller takes the place of the system's dialogs and leaves chosenFilter
    // untouched, so a caller of AskFile must cope with an empty one. An empty answer means
    // cancelled.
    if (FFileChooser)
        return FFileChooser(question, caption, filter);
    // The method is const, but the file dialogs want a parent they could change.
    auto* parent = const_cast<TDirectoryPanel*>(this);
    return question == TFileQuestion::Open
               ? QFileDialog::getOpenFileName(parent, caption, {}, filter, chosenFilter)
               : QFileDialog::getSaveFileName(parent, caption, {}, filter, chosenFilter);
}

void TDirectoryPanel::ImportCsvClick()
{
    if (!FDirectoriesAvailable)
        return;
    const QString path = AskFile(TFileQuestion::Open, tr("Import Directories"),
                                 tr("Lists (*.csv *.tsv *.txt *.md *.html *.htm);;All files (*)"));
    if (path.isEmpty())
        return;
    ImportList(TListSource::File(path));
}

// A spreadsheet's copy is tab-separated text; a web page's copy carries its table as HTML too.
void TDirectoryPanel::ImportClipboardClick()
{
    if (!FDirectoriesAvailable)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString html = data && data->hasHtml() ? data->html() : QString();
    const QString text = data && data->hasText() ? data->text() : QString();
    // HTML is preferred when it holds a table and is within the size limit. A copied paragraph of
    // a web page also brings HTML, but without a table, so its plain text is used. Text is
    // measured against the same limit, and when neither will do the user is told.
    if (html.contains(QLatin1String("<table"), Qt::CaseInsensitive) && html.size() <= MaxHtmlChars)
        ImportList(TListSource::Clipboard(html, true));
    else if (!IsBlankLine(text) && text.size() <= MaxHtmlChars)
        ImportList(TListSource::Clipboard(text, false));
    else
        FMessages.Show(tr("The clipboard holds no table. Copy the rows of a spreadsheet or a table of a web "
                          "page first."),
                       TMsgKind::Information, TMsgButtons::Ok);
}

void TDirectoryPanel::ImportList(const TListSource& source)
{
    TfrmImport dialog(
        source, FDirectories, FMessages,
        [this](const QString& caption, const QString& filter) {
            return AskFile(TFileQuestion::Save, caption, filter);
        },
        this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog itself changes nothing in the list; the rows go into the store here, after it was
    // accepted.
    const int added = dialog.AddTo(FDirectories);
    if (added > 0) {
        // The rows were put into the store without the workspace, so it has to be told how many.
        // The columns are refreshed after that, as the new records need their check results and
        // statuses.
        FWorkspace.DirectoriesAdded(added);
        ShowChecks();
        ShowStatuses();
        ShowDirectoryCount();
    }
    emit StatusMessage(tr("%n directories added", nullptr, added) + QStringLiteral(", ") +
                       tr("%n skipped", nullptr, dialog.Skipped()) + QStringLiteral(", ") +
                       tr("%n refused.", nullptr, dialog.Refused()));
}

void TDirectoryPanel::ExportCsvClick()
{
    const QString path =
        AskFile(TFileQuestion::Save, tr("Export Directories"), tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    // Writes the whole store whatever the filters hide, unlike the report and the check, which
    // take the listed rows.
    ExportDirectoriesToCsv(path, FDirectories);
    emit StatusMessage(tr("%n directories exported to %1.", nullptr, FDirectories.Count()).arg(path));
}

void TDirectoryPanel::ExportReportClick()
{
    const int projectIndex = SelectedProject();
    if (projectIndex < 0) {
        FMessages.Show(tr("Select the project whose submissions the report lists."), TMsgKind::Information,
                       TMsgButtons::Ok);
        return;
    }
    const TDProject& project = FProjects.Record(projectIndex);
    const QString csvFilter = tr("CSV files (*.csv)");
    const QString pdfFilter = tr("PDF documents (*.pdf)");
    QString chosenFilter;
    const QString answer =
        AskFile(TFileQuestion::Save, tr("Export Submission Report for %1").arg(project.ProjName),
                csvFilter + QStringLiteral(";;") + pdfFilter, &chosenFilter);
    if (answer.isEmpty())
        return;
    // What is written follows the path and format returned here and not the user's answer
    // directly. If a chooser set by the caller gave the answer, chosenFilter is empty and CSV is
    // passed on.
    const auto [path, format] =
        ReportFileFor(answer, chosenFilter == pdfFilter ? TReportFormat::Pdf : TReportFormat::Csv);
    // The rows the list shows, in its order: the whole list, or the part its filter leaves.
    QList<int> positions;
    positions.reserve(FModel->rowCount());
    for (int row = 0; row < FModel->rowCount(); ++row)
        positions.append(FModel->RecordAt(row));
    // The report is put together from store positions before the format matters, so both kinds of
    // file hold the same rows in the same order.
    const TSubmissionReport report =
        MakeSubmissionReport(project.ProjName, project.MainURL, FDirectories, positions, FRecords,
                             QDateTime::currentDateTimeUtc());
    if (format == TReportFormat::Pdf)
        WriteSubmissionReportPdf(path, report);
    else
        WriteSubmissionReportCsv(path, report);
    emit StatusMessage(
        tr("The submission report for %1 (%n directories) was saved to %2.", nullptr, int(report.Rows.size()))
            .arg(project.ProjName, path));
}

// Checks ---------------------------------------------------------------------------------------------------

TDirectoryChecks& TDirectoryPanel::Checks()
{
    // Created at the first need. A null FChecks tells AfterDirectoryAdded and ListContextMenu that
    // there are no results to look up, so those two do not call this.
    if (!FChecks)
        FChecks = std::make_unique<TDirectoryChecks>(FRecords);
    return *FChecks;
}

void TDirectoryPanel::ShowChecks()
{
    // With no checks made and the records not open, there is nothing to read; leaving here also
    // avoids creating FChecks.
    if (!FChecks && !FRecords.IsOpen())
        return;
    const QHash<TSubmissionDirectory, TDirectoryCheck> checks = Checks().All();
    // One value for each directory, by store position, with -1 for "not checked". After
    // directories are imported, deleted or brought back together, the positions no longer fit and
    // this has to run again.
    std::vector<qint8> results(size_t(FDirectories.Count()), qint8(-1));
    if (!checks.isEmpty())
        for (int i = 0; i < FDirectories.Count(); ++i) {
            const auto found = checks.constFind(TWorkspace::KeyOf(FDirectories.Record(i)));
            if (found != checks.cend())
                results[size_t(i)] = qint8(found->Result);
        }
    QStringList names;
    for (int result = 0; result < CheckResultCount; ++result)
        names.append(CheckResultCaption(TCheckResult(result)));
    FModel->SetChecks(std::move(results), names);
}

QString TDirectoryPanel::CheckDetail(int record)
{
    const std::optional<TDirectoryCheck> check = Checks().Of(TWorkspace::KeyOf(FDirectories.Record(record)));
    if (!check)
        return {};
    QString detail = tr("Checked %1").arg(ReportTimeText(check->Checked));
    if (!check->MovedTo.isEmpty())
        detail += QLatin1Char('\n') + tr("Moved to %1").arg(check->MovedTo);
    return detail;
}

void TDirectoryPanel::CheckDirectoriesClick()
{
    // The listed directories are taken as store positions in list order, so the filters decide
    // what the dialog is offered.
    std::vector<int> listed;
    listed.reserve(size_t(FModel->rowCount()));
    for (int row = 0; row < FModel->rowCount(); ++row)
        listed.push_back(FModel->RecordAt(row));
    TfrmCheck dialog(FDirectories, std::move(listed), SelectedDirectory(), FCheckLimits, this);
    // How the dialog was closed does not matter: whatever results it has by then are kept, so a
    // check that was stopped early still counts.
    dialog.exec();
    if (dialog.Results().empty())
        return;
    // One time is used for the whole batch, so its directories carry the same date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<TDirectoryCheck> checks;
    std::array<int, CheckResultCount> counts = {};
    for (const auto& [record, answer] : dialog.Results()) {
        checks.append({TWorkspace::KeyOf(FDirectories.Record(record)), answer.Result, answer.MovedTo, now});
        // The result's number is the index, so it has to lie below CheckResultCount.
        ++counts[size_t(answer.Result)];
    }
    // A failure to store is reported in the status line and the method goes on to its summary.
    if (!Checks().Store(checks))
        emit StatusMessage(Checks().LastError());
    const int selected = SelectedDirectory();
    ShowChecks();
    if (selected >= 0)
        SelectDirectory(selected);
    // Results that did not occur are left out: counts of 3, 0 and 1 give two parts, for the first
    // and the third result, in the order of their numbers.
    QStringList parts;
    for (int result = 0; result < CheckResultCount; ++result)
        if (counts[size_t(result)] > 0)
            parts.append(QStringLiteral("%1 %2")
                             .arg(counts[size_t(result)])
                             .arg(CheckResultCaption(TCheckResult(result))));
    emit StatusMessage(tr("%n directories checked", nullptr, int(checks.size())) + QStringLiteral(": ") +
                       parts.join(QStringLiteral(", ")) + QLatin1Char('.'));
}

void TDirectoryPanel::TakeNewAddressClick()
{
    const int record = SelectedDirectory();
    if (record < 0 || !FDirectoriesAvailable)
        return;
    const TSubmissionDirectory before = TWorkspace::KeyOf(FDirectories.Record(record));
    // Read again here and not handed over by the menu, so the full address and the present result
    // are used. No check gives an empty new address, and the method ends.
    const TDirectoryCheck check = Checks().All().value(before);
    if (check.Result != TCheckResult::Moved || check.MovedTo.isEmpty())
        return;
    // Works on a copy, so the store changes in one step through the workspace.
    TDDirectory moved = FDirectories.Record(record);
    moved.URL = FieldForLine(check.MovedTo);
    FWorkspace.ReplaceDirectory(record, moved);
    // The address is part of the key, so the directory has a different key from here on. The check
    // stored under the old one would no longer be found, which is why it is removed and a new one
    // stored.
    const TSubmissionDirectory after = TWorkspace::KeyOf(FDirectories.Record(record));
    // The redirects ended at a page: the new address answered.
    Checks().Remove(before);
    // Keeps the time of the original check, as no new one was made.
    Checks().Store({{after, TCheckResult::Ok, {}, check.Checked}});
    FModel->SetRecordCheck(record, int(TCheckResult::Ok));
    emit StatusMessage(tr("\"%1\" now has the address %2.").arg(after.Title, after.URL));
}

void TDirectoryPanel::DeleteUnreachableClick()
{
    if (!FDirectoriesAvailable)
        return;
    // Goes through the whole store, so directories hidden by a filter are included. A directory
    // that was not checked has -1 and is passed over. The positions come out in ascending order.
    std::vector<int> unreachable;
    for (int i = 0; i < FDirectories.Count(); ++i) {
        const int check = FModel->CheckOfRecord(i);
        if (check >= 0 && IsUnreachable(TCheckResult(check)))
            unreachable.push_back(i);
    }
    if (unreachable.empty()) {
        FMessages.Show(tr("No directory is unreachable: none was found gone or without an answer at its last "
                          "check. Check them first with List > Check Directories."),
                       TMsgKind::Information, TMsgButtons::Ok);
        return;
    }
    if (FMessages.Show(tr("Delete the %n directories found gone or without an answer at their last check? "
                          "Ctrl+Z brings them back.",
                          nullptr, int(unreachable.size())),
                       TMsgKind::Information, TMsgButtons::OkCancel) != mrOk)
        return;
    FWorkspace.DeleteDirectories(unreachable);
    // The deletion shifts the store positions, so the run's position no longer holds. The check
    // results and statuses are rebuilt for the same reason.
    FRunRecord = -1;
    ShowChecks();
    ShowStatuses();
    ShowDirectoryCount();
    emit StatusMessage(
        tr("%n unreachable directories deleted. Ctrl+Z brings them back.", nullptr, int(unreachable.size())));
}

// Remembered state ---------------------------------------------------------------------------------------

void TDirectoryPanel::SaveState() const
{
    // Without a file that may be written, nothing is remembered and nothing is reported.
    const std::optional<QString> fileName = WritableWindowStateFileName();
    if (!fileName)
        return;
    QSettings state(*fileName, QSettings::IniFormat);
    state.beginGroup(StateGroup);
    // The widths go into one text in column order, such as "180,320,90". The columns cannot be
    // moved, so the order has the same meaning when it is read back.
    QStringList widths;
    for (int column = 0; column < FModel->columnCount(); ++column)
        widths.append(QString::number(ui->lvwItems->header()->sectionSize(column)));
    state.setValue(QStringLiteral("ColumnWidths"), widths.join(QLatin1Char(',')));
    state.setValue(QStringLiteral("SortColumn"), FModel->SortColumn());
    state.setValue(QStringLiteral("SortDescending"), FModel->SortOrder() == Qt::DescendingOrder);
    state.setValue(QStringLiteral("Project"), SelectedProjectName());
    // When no directory is known, the earlier entries in the file are left alone and not
    // overwritten with blanks.
    if (!FLastOpened.Title.isEmpty()) {
        state.setValue(QStringLiteral("LastDirectoryTitle"), FLastOpened.Title);
        state.setValue(QStringLiteral("LastDirectoryURL"), FLastOpened.URL);
    }
}

void TDirectoryPanel::RestoreState()
{
    QSettings state(WindowStateFileName(), QSettings::IniFormat);
    state.beginGroup(StateGroup);
    const QStringList widths = state.value(QStringLiteral("ColumnWidths")).toString().split(QLatin1Char(','));
    // 0 stands for "no remembered width". A missing entry, too few numbers or text that is not a
    // number all end as 0, and values are held between 0 and 4000: "180,abc,9000" gives 180, 0 and
    // 4000.
    QList<int> remembered(FModel->columnCount(), 0);
    for (int column = 0; column < widths.size() && column < remembered.size(); ++column)
        remembered[column] = std::clamp(widths[column].toInt(), 0, 4000);
    // A column without a remembered width takes the width of its contents.
    if (remembered.contains(0))
        ui->lvwItems->header()->resizeSections(QHeaderView::ResizeToContents);
    // The remembered widths are set after the measuring above, which resizes all columns and would
    // overwrite them. A measured column still gets the room its caption and statuses need.
    for (int column = 0; column < remembered.size(); ++column)
        if (remembered[column] > 0)
            ui->lvwItems->header()->resizeSection(column, remembered[column]);
        else
            KeepColumnTextWhole(column);
    const int column = state.value(QStringLiteral("SortColumn"), -1).toInt();
    // The file may name a column the list does not have, or none, which reads as -1; the present
    // sorting then stays.
    if (column >= 0 && column < FModel->columnCount())
        FModel->sort(column, state.value(QStringLiteral("SortDescending")).toBool() ? Qt::DescendingOrder
                                                                                    : Qt::AscendingOrder);
    const QString project = state.value(QStringLiteral("Project")).toString();
    // If the remembered project is gone, the selection made by FillProjectList stays.
    const int entry = project.isEmpty() ? -1 : ui->cbxProjects->findText(project, Qt::MatchExactly);
    if (entry >= 0)
        ui->cbxProjects->setCurrentIndex(entry);
    FLastOpened = {state.value(QStringLiteral("LastDirectoryTitle")).toString(),
                   state.value(QStringLiteral("LastDirectoryURL")).toString()};
    // Comes after the sorting, so the list scrolls to the row's final place. The first directory
    // with the same title and address is selected; if it is gone, or none was remembered, nothing
    // is.
    for (int record = 0; !FLastOpened.Title.isEmpty() && record < FDirectories.Count(); ++record)
        if (TWorkspace::KeyOf(FDirectories.Record(record)) == FLastOpened) {
            SelectDirectory(record);
            break;
        }
}
