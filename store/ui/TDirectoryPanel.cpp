#include "store/ui/TDirectoryPanel.h"

#include "store/TDirectoryListModel.h"
#include "store/UDirectoryCsv.h"
#include "store/UErrorGuard.h"
#include "store/USettings.h"
#include "store/UUtils.h"
#include "store/ui/FDirectory.h"
#include "store/ui/FProject.h"
#include "store/ui/FSubmission.h"

#include "ui_TDirectoryPanel.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <vector>

namespace {

// The most import problems a message lists one by one; the rest are counted.
constexpr int MaxListedImportIssues = 15;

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
            int key = keyEvent->key();
            FPanel->lvwItemsKeyDown(key, keyEvent->modifiers());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TDirectoryPanel* FPanel;
};

// Keeps the empty list's hint over the whole visible area of the list.
class TFillParent : public QObject
{
public:
    TFillParent(QWidget* child, QWidget* parent) : QObject(child), FChild(child)
    {
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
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

QString IssueLine(const TCsvImportIssue& issue)
{
    const QString title = issue.Title.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(issue.Title);
    return TDirectoryPanel::tr("Line %1%2: %3").arg(issue.Line).arg(title, issue.Reason);
}

QStringList IssueLines(const QList<TCsvImportIssue>& issues)
{
    QStringList lines;
    for (const TCsvImportIssue& issue : issues) {
        if (lines.size() == MaxListedImportIssues) {
            lines.append(TDirectoryPanel::tr("... and %1 more.").arg(issues.size() - MaxListedImportIssues));
            break;
        }
        lines.append(IssueLine(issue));
    }
    return lines;
}

} // namespace

// A deletion that Undo can take back: the record as it was, its key and its submission records.
struct TDirectoryPanel::TDeleted
{
    std::unique_ptr<TDProject> Project;
    std::unique_ptr<TDDirectory> Directory;
    QList<TSubmissionRecord> Records;
};

TDirectoryPanel::TDirectoryPanel(TDProjects& projects, TDDirectories& directories,
                                 TSubmissionRecords& records, TMessageDialog& messages, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TDirectoryPanel>()), FProjects(projects),
      FDirectories(directories), FRecords(records), FMessages(messages)
{
    ui->setupUi(this);
    FModel = new TDirectoryListModel(FDirectories, this);
    FModel->setObjectName(QStringLiteral("mdlDirectories"));
    ui->lvwItems->setModel(FModel);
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

    ui->cbxStatusFilter->addItem(tr("All"));
    for (int status = 0; status < SubmissionStatusCount; ++status)
        ui->cbxStatusFilter->addItem(SubmissionStatusCaption(TSubmissionStatus(status)));
    const auto fitStatusChoice = [this] {
        ui->cbxStatusFilter->setMinimumWidth(WholeItemsWidth(*ui->cbxStatusFilter));
    };
    fitStatusChoice();
    new TStyleWatch(ui->cbxStatusFilter, fitStatusChoice);
    new TStyleWatch(ui->lvwItems, [this] { KeepColumnTextsWhole(); });

    FEmptyListHint = new QLabel(ui->lvwItems->viewport());
    FEmptyListHint->setObjectName(QStringLiteral("lblEmptyList"));
    FEmptyListHint->setAlignment(Qt::AlignCenter);
    FEmptyListHint->setWordWrap(true);
    FEmptyListHint->setMargin(12);
    FEmptyListHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    new TFillParent(FEmptyListHint, ui->lvwItems->viewport());

    BuildListMenu();
    SetupShortcuts();
    WireControls();
    Reload();
}

TDirectoryPanel::~TDirectoryPanel() = default;

void TDirectoryPanel::BuildListMenu()
{
    FListMenu = new QMenu(this);
    FListMenu->setObjectName(QStringLiteral("mnuList"));
    const auto menuAction = [this](const char* name, const QString& caption, auto handler) {
        auto* action = FListMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, Guarded(FMessages, handler));
        return action;
    };
    menuAction("actSetStatus", tr("&Status and Note..."), [this] { EditSubmissionClick(); });
    FListMenu->addSeparator();
    menuAction("actImportCsv", tr("&Import Directories from CSV..."), [this] { ImportCsvClick(); });
    menuAction("actExportCsv", tr("&Export Directories to CSV..."), [this] { ExportCsvClick(); });
    menuAction("actExportReport", tr("Export Submission &Report..."), [this] { ExportReportClick(); });
    FListMenu->addSeparator();
    QAction* undo = menuAction("actUndoDelete", tr("&Undo Delete"), [this] { UndoDelete(); });
    undo->setShortcut(QKeySequence::Undo);
    // Only while the panel has the focus: elsewhere Ctrl+Z belongs to the text being edited.
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(undo);
    undo->setEnabled(false);
    ui->btnListMenu->setMenu(FListMenu);
}

void TDirectoryPanel::SetupShortcuts()
{
    auto* find = new QShortcut(QKeySequence::Find, this, this, &TDirectoryPanel::FocusFilter);
    find->setObjectName(QStringLiteral("scFind"));
    find->setContext(Qt::WindowShortcut);
    // Delete acts on directories only from the list: in a text box it deletes text.
    auto* erase = new QShortcut(QKeySequence::Delete, ui->lvwItems);
    erase->setObjectName(QStringLiteral("scDeleteDirectory"));
    erase->setContext(Qt::WidgetShortcut);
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
    ui->lvwItems->installEventFilter(new TListKeyFilter(this, ui->lvwItems));
    connect(ui->cbxProjects, &QComboBox::currentIndexChanged, this, &TDirectoryPanel::ProjectChanged);
    connect(ui->edtFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        FModel->SetFilterText(text);
        ShowDirectoryCount();
    });
    connect(ui->cbxStatusFilter, &QComboBox::currentIndexChanged, this, [this](int entry) {
        FModel->SetStatusFilter(entry == AllStatusesEntry ? -1 : entry - 1);
        ShowDirectoryCount();
    });
}

void TDirectoryPanel::SetStoresAvailable(bool projects, bool directories)
{
    FProjectsAvailable = projects;
    FDirectoriesAvailable = directories;
    for (QPushButton* button : {ui->btnAddProject, ui->btnEditProject, ui->btnDeleteProject})
        button->setEnabled(projects);
    for (QPushButton* button : {ui->btnAddDirectory, ui->btnEditDirectory, ui->btnDeleteDirectory})
        button->setEnabled(directories);
    FListMenu->findChild<QAction*>(QStringLiteral("actImportCsv"))->setEnabled(directories);
}

void TDirectoryPanel::Reload()
{
    FModel->Reload();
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
    int needed = header->sectionSizeHint(column);
    if (column != FModel->SortColumn())
        needed += header->fontMetrics().horizontalAdvance(QStringLiteral("\u25BC "));
    if (column == TDirectoryListModel::colStatus) {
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
    if (header->sectionSize(column) < needed)
        header->resizeSection(column, needed);
}

// Projects -----------------------------------------------------------------------------------------------

int TDirectoryPanel::SelectedProject() const
{
    const auto* project =
        reinterpret_cast<const TDProject*>(ui->cbxProjects->currentData(ProjectRecordRole).value<quintptr>());
    return project ? FProjects.IndexOfRecord(project) : -1;
}

QString TDirectoryPanel::SelectedProjectName() const
{
    const int index = SelectedProject();
    return index < 0 ? QString() : FProjects.Record(index).ProjName;
}

void TDirectoryPanel::FillProjectList()
{
    const QSignalBlocker quiet(ui->cbxProjects);
    ui->cbxProjects->clear();
    std::vector<int> order(size_t(FProjects.Count()));
    for (int i = 0; i < FProjects.Count(); ++i)
        order[size_t(i)] = i;
    // The selector keeps its items in alphabetical order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return FProjects.Record(a).ProjName.compare(FProjects.Record(b).ProjName, Qt::CaseInsensitive) < 0;
    });
    for (const int index : order)
        ui->cbxProjects->addItem(FProjects.Record(index).ProjName,
                                 QVariant::fromValue(quintptr(&FProjects.Record(index))));
    ui->cbxProjects->setCurrentIndex(ui->cbxProjects->count() > 0 ? 0 : -1);
    ProjectChanged();
}

void TDirectoryPanel::SelectProjectRecord(const TDProject* project)
{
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
    // Cancel changes nothing, the selection included: the next Fill writes the project selected before.
    if (dialog.exec() != mrOk)
        return;
    emit ProjectsChanged();
    FillProjectList();
    SelectProjectNamed(dialog.edtProjName->text());
}

void TDirectoryPanel::btnEditProjectClick()
{
    const int index = SelectedProject();
    if (index < 0 || !FProjectsAvailable)
        return;
    const TDProject* project = &FProjects.Record(index);
    const QString oldName = project->ProjName;
    TfrmProject dialog(FProjects, FMessages, this);
    dialog.setWindowTitle(tr("Edit Project"));
    dialog.EditIndex = index;
    dialog.LoadProjectIntoControls();
    if (dialog.exec() != mrOk)
        return;
    emit ProjectsChanged();
    const QString newName = FProjects.Record(index).ProjName;
    if (newName != oldName && FRecords.IsOpen() && !FRecords.RenameProject(oldName, newName))
        ReportRecordsFailure();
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
    RememberDeletedProject(index);
    FProjects.Delete(index);
    emit ProjectsChanged();
    // Another project of the same name keeps the records.
    bool nameStillUsed = false;
    for (int i = 0; i < FProjects.Count() && !nameStillUsed; ++i)
        nameStillUsed = FProjects.Record(i).ProjName == name;
    if (!nameStillUsed && FRecords.IsOpen() && !FRecords.DeleteProject(name))
        ReportRecordsFailure();
    const int entry = ui->cbxProjects->currentIndex();
    {
        const QSignalBlocker quiet(ui->cbxProjects);
        ui->cbxProjects->removeItem(entry);
        ui->cbxProjects->setCurrentIndex(-1);
        // The store position picks the entry of the alphabetical selector that is selected next.
        if (index < ui->cbxProjects->count())
            ui->cbxProjects->setCurrentIndex(index);
        if (ui->cbxProjects->currentIndex() < 0 && index - 1 >= 0 && index - 1 < ui->cbxProjects->count())
            ui->cbxProjects->setCurrentIndex(index - 1);
    }
    ProjectChanged();
}

void TDirectoryPanel::RememberDeletedProject(int index)
{
    auto deleted = std::make_unique<TDeleted>();
    deleted->Project = std::make_unique<TDProject>(FProjects.Record(index));
    deleted->Records = FRecords.ProjectRecords(deleted->Project->ProjName);
    FLastDeleted = std::move(deleted);
    FLastRecorded.reset();
    FListMenu->findChild<QAction*>(QStringLiteral("actUndoDelete"))->setEnabled(true);
}

// Directories --------------------------------------------------------------------------------------------

TSubmissionDirectory TDirectoryPanel::KeyOf(const TDDirectory& directory)
{
    return {directory.Title, directory.URL};
}

int TDirectoryPanel::SelectedDirectory() const
{
    const QModelIndexList rows = ui->lvwItems->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : FModel->RecordAt(rows.first().row());
}

void TDirectoryPanel::SelectDirectory(int record)
{
    if (FModel->RowOf(record) < 0) {
        ui->edtFilter->clear();
        ui->cbxStatusFilter->setCurrentIndex(AllStatusesEntry);
    }
    const int row = FModel->RowOf(record);
    if (row < 0)
        return;
    SelectRow(row);
    ui->lvwItems->scrollTo(FModel->index(row, 0), QAbstractItemView::EnsureVisible);
}

void TDirectoryPanel::SelectRow(int row)
{
    const QModelIndex index = FModel->index(row, 0);
    ui->lvwItems->setCurrentIndex(index);
    ui->lvwItems->selectionModel()->select(index,
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TDirectoryPanel::SelectRowAfterDelete(int row)
{
    ui->lvwItems->clearSelection();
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
    if (dialog.exec() != mrOk)
        return;
    emit DirectoriesChanged();
    AfterDirectoryAdded();
}

void TDirectoryPanel::AfterDirectoryAdded()
{
    const int record = FDirectories.Count() - 1;
    FModel->RecordAppended();
    const QString project = SelectedProjectName();
    if (!project.isEmpty())
        FModel->SetRecordStatus(record,
                                int(FRecords.Record(project, KeyOf(FDirectories.Record(record))).Status));
    SelectDirectory(record);
    ShowDirectoryCount();
}

void TDirectoryPanel::btnEditDirectoryClick()
{
    const int record = SelectedDirectory();
    if (record < 0 || !FDirectoriesAvailable)
        return;
    const TSubmissionDirectory before = KeyOf(FDirectories.Record(record));
    TfrmDirectory dialog(FDirectories, FMessages, this);
    dialog.setWindowTitle(tr("Edit Directory"));
    dialog.EditIndex = record;
    dialog.LoadDirectoryIntoControls();
    if (dialog.exec() != mrOk)
        return;
    emit DirectoriesChanged();
    const TSubmissionDirectory after = KeyOf(FDirectories.Record(record));
    if (after != before && FRecords.IsOpen() && !FRecords.ChangeDirectory(before, after))
        ReportRecordsFailure();
    FModel->RecordChanged(record);
    ui->lvwItems->scrollTo(FModel->index(std::max(0, FModel->RowOf(record)), 0));
}

void TDirectoryPanel::btnDeleteDirectoryClick()
{
    const int record = SelectedDirectory();
    if (record < 0 || !FDirectoriesAvailable)
        return;
    const TSubmissionDirectory key = KeyOf(FDirectories.Record(record));
    if (FMessages.Show(tr("Delete the directory \"%1\"?").arg(key.Title), TMsgKind::Information,
                       TMsgButtons::OkCancel) != mrOk)
        return;
    RememberDeletedDirectory(record);
    FModel->RemoveRecord(record);
    emit DirectoriesChanged();
    bool keyStillListed = false;
    for (int i = 0; i < FDirectories.Count() && !keyStillListed; ++i)
        keyStillListed = KeyOf(FDirectories.Record(i)) == key;
    if (!keyStillListed && FRecords.IsOpen() && !FRecords.DeleteDirectory(key))
        ReportRecordsFailure();
    ShowDirectoryCount();
    // The store position picks the row that is selected next, whatever order the list shows.
    SelectRowAfterDelete(record);
}

void TDirectoryPanel::RememberDeletedDirectory(int index)
{
    auto deleted = std::make_unique<TDeleted>();
    deleted->Directory = std::make_unique<TDDirectory>(FDirectories.Record(index));
    const TSubmissionDirectory key = KeyOf(*deleted->Directory);
    if (FRecords.IsOpen())
        for (int i = 0; i < FProjects.Count(); ++i) {
            const TSubmissionRecord record = FRecords.Record(FProjects.Record(i).ProjName, key);
            if (record.Changed.isValid())
                deleted->Records.append(record);
        }
    FLastDeleted = std::move(deleted);
    FLastRecorded.reset();
    FListMenu->findChild<QAction*>(QStringLiteral("actUndoDelete"))->setEnabled(true);
}

void TDirectoryPanel::UndoDelete()
{
    if (FLastRecorded) {
        UndoRecord();
        FListMenu->findChild<QAction*>(QStringLiteral("actUndoDelete"))->setEnabled(FLastDeleted != nullptr);
        return;
    }
    if (!FLastDeleted) {
        emit StatusMessage(tr("There is no deletion to undo."));
        return;
    }
    std::unique_ptr<TDeleted> deleted = std::move(FLastDeleted);
    FListMenu->findChild<QAction*>(QStringLiteral("actUndoDelete"))->setEnabled(false);
    for (const TSubmissionRecord& record : std::as_const(deleted->Records))
        if (!FRecords.SetRecord(record.Project, record.Directory, record.Status, record.Note, record.Changed))
            ReportRecordsFailure();
    if (deleted->Project) {
        const QString name = deleted->Project->ProjName;
        const TDProject* project = deleted->Project.get();
        FProjects.Add(std::move(deleted->Project));
        emit ProjectsChanged();
        FillProjectList();
        SelectProjectRecord(project);
        emit StatusMessage(tr("The project \"%1\" is back.").arg(name));
        return;
    }
    const QString title = deleted->Directory->Title;
    FDirectories.Add(std::move(deleted->Directory));
    emit DirectoriesChanged();
    AfterDirectoryAdded();
    emit StatusMessage(tr("The directory \"%1\" is back.").arg(title));
}

// Sorting, opening, keys ---------------------------------------------------------------------------------

void TDirectoryPanel::lvwItemsColumnClick(int column)
{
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
    FLastOpened = KeyOf(FDirectories.Record(record));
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
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        OpenSelectedDirectory();
}

void TDirectoryPanel::FocusFilter()
{
    ui->edtFilter->setFocus(Qt::ShortcutFocusReason);
    ui->edtFilter->selectAll();
}

void TDirectoryPanel::ListContextMenu(const QPoint& position)
{
    const QModelIndex index = ui->lvwItems->indexAt(position);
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
    for (int status = 0; status < SubmissionStatusCount; ++status)
        connect(statuses->addAction(SubmissionStatusCaption(TSubmissionStatus(status))), &QAction::triggered,
                this, Guarded(FMessages, [this, status] { SetSelectedStatus(TSubmissionStatus(status)); }));
    statuses->setEnabled(SelectedProject() >= 0);
    menu.addSeparator();
    add(tr("&Edit Directory..."), [this] { btnEditDirectoryClick(); });
    add(tr("&Delete Directory"), [this] { btnDeleteDirectoryClick(); });
    menu.exec(ui->lvwItems->viewport()->mapToGlobal(position));
}

// Submission records -------------------------------------------------------------------------------------

QString TDirectoryPanel::StatusName(int status) const
{
    return status >= 0 && status < SubmissionStatusCount ? SubmissionStatusCaption(TSubmissionStatus(status))
                                                         : QString();
}

void TDirectoryPanel::ShowStatuses()
{
    QStringList names;
    for (int status = 0; status < SubmissionStatusCount; ++status)
        names.append(StatusName(status));
    const QString project = SelectedProjectName();
    std::vector<qint8> statuses(size_t(FDirectories.Count()), qint8(-1));
    FProjectHasRecords = false;
    if (!project.isEmpty()) {
        QHash<TSubmissionDirectory, TSubmissionStatus> recorded;
        for (const TSubmissionRecord& record : FRecords.ProjectRecords(project))
            recorded.insert(record.Directory, record.Status);
        FProjectHasRecords = !recorded.isEmpty();
        for (int i = 0; i < FDirectories.Count(); ++i)
            statuses[size_t(i)] =
                qint8(recorded.value(KeyOf(FDirectories.Record(i)), TSubmissionStatus::NotSubmitted));
    }
    FModel->SetStatuses(std::move(statuses), names);
    ui->cbxStatusFilter->setEnabled(!project.isEmpty());
}

void TDirectoryPanel::ShowDirectoryCount()
{
    const int listed = FModel->rowCount();
    QString text = tr("%n directories listed", nullptr, listed);
    const QString project = SelectedProjectName();
    if (FProjectHasRecords)
        text = tr("%n directories listed \u00B7 %1 submitted for %2", nullptr, listed)
                   .arg(FRecords.SubmittedCount(project))
                   .arg(project);
    emit DirectoryCountChanged(text);
    UpdateEmptyListHint();
}

void TDirectoryPanel::UpdateEmptyListHint()
{
    if (FModel->rowCount() > 0) {
        FEmptyListHint->hide();
        return;
    }
    FEmptyListHint->setText(
        FDirectories.Count() == 0
            ? tr("The list is empty. Add a directory with Add Directory, or bring a list in with "
                 "List > Import Directories from CSV.")
            : tr("No directory matches the filter."));
    FEmptyListHint->setGeometry(ui->lvwItems->viewport()->rect());
    FEmptyListHint->show();
}

void TDirectoryPanel::UpdateCommandState()
{
    const bool project = SelectedProject() >= 0;
    FListMenu->findChild<QAction*>(QStringLiteral("actExportReport"))->setEnabled(project);
    FListMenu->findChild<QAction*>(QStringLiteral("actSetStatus"))->setEnabled(project);
}

void TDirectoryPanel::ReportRecordsFailure()
{
    ReportFailure(FMessages, tr("The submission records could not be changed: %1").arg(FRecords.LastError()));
}

void TDirectoryPanel::SetSelectedStatus(TSubmissionStatus status)
{
    const QString project = SelectedProjectName();
    const int record = SelectedDirectory();
    if (project.isEmpty() || record < 0)
        return;
    if (!FRecords.SetStatus(project, KeyOf(FDirectories.Record(record)), status)) {
        ReportRecordsFailure();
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
    const TSubmissionDirectory key = KeyOf(FDirectories.Record(record));
    TfrmSubmission dialog(FRecords.Record(project, key), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!FRecords.SetRecord(project, key, dialog.Status(), dialog.Note())) {
        ReportRecordsFailure();
        return;
    }
    ShowChangedStatuses();
}

void TDirectoryPanel::RecordSubmitted(const TSubmissionDirectory& directory)
{
    const QString project = SelectedProjectName();
    if (project.isEmpty()) {
        emit StatusMessage(tr("A form was sent to %1; no project is selected, so nothing was recorded.")
                               .arg(directory.Title));
        return;
    }
    int listed = -1;
    for (int i = 0; i < FDirectories.Count() && listed < 0; ++i)
        if (KeyOf(FDirectories.Record(i)) == directory)
            listed = i;
    if (listed < 0)
        return;
    // A status the user set, or the first submission's time, is never replaced by a later sending.
    const TSubmissionRecord before = FRecords.Record(project, directory);
    if (before.Status != TSubmissionStatus::NotSubmitted) {
        emit StatusMessage(tr("A form was sent to %1 again; its record stays %2.")
                               .arg(directory.Title, SubmissionStatusName(before.Status)));
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!FRecords.SetStatus(project, directory, TSubmissionStatus::Submitted, now)) {
        emit StatusMessage(tr("A form was sent to %1, but it could not be recorded: %2")
                               .arg(directory.Title, FRecords.LastError()));
        return;
    }
    ShowChangedStatuses();
    FLastRecorded = before;
    FListMenu->findChild<QAction*>(QStringLiteral("actUndoDelete"))->setEnabled(true);
    emit StatusMessage(tr("Recorded: %1 submitted to %2 at %3. Ctrl+Z takes it back.")
                           .arg(project, directory.Title,
                                QLocale().toString(now.toLocalTime().time(), QLocale::ShortFormat)));
}

// After a record changed: the Status column and the counts anew, the selected row kept.
void TDirectoryPanel::ShowChangedStatuses()
{
    const int selected = SelectedDirectory();
    ShowStatuses();
    if (selected >= 0)
        SelectDirectory(selected);
    ShowDirectoryCount();
}

void TDirectoryPanel::UndoRecord()
{
    const TSubmissionRecord record = *FLastRecorded;
    FLastRecorded.reset();
    if (!FRecords.SetRecord(record.Project, record.Directory, record.Status, record.Note, record.Changed)) {
        ReportRecordsFailure();
        return;
    }
    ShowChangedStatuses();
    emit StatusMessage(
        tr("The record of %1 for %2 is taken back.").arg(record.Directory.Title, record.Project));
}

// CSV in and out -----------------------------------------------------------------------------------------

QString TDirectoryPanel::AskFile(TFileQuestion question, const QString& caption, const QString& filter) const
{
    if (FFileChooser)
        return FFileChooser(question, caption, filter);
    auto* parent = const_cast<TDirectoryPanel*>(this);
    return question == TFileQuestion::Open ? QFileDialog::getOpenFileName(parent, caption, {}, filter)
                                           : QFileDialog::getSaveFileName(parent, caption, {}, filter);
}

void TDirectoryPanel::ImportCsvClick()
{
    if (!FDirectoriesAvailable)
        return;
    const QString path =
        AskFile(TFileQuestion::Open, tr("Import Directories"), tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    const TDirectoryImport result = ImportDirectoriesFromCsv(path, FDirectories);
    if (result.Added > 0) {
        emit DirectoriesChanged();
        FModel->Reload();
        ShowStatuses();
        ShowDirectoryCount();
    }
    QStringList lines{tr("%1 directories added, %2 skipped, %3 refused.")
                          .arg(result.Added)
                          .arg(result.Skipped.size())
                          .arg(result.Refused.size())};
    if (!result.Skipped.isEmpty())
        lines << QString() << tr("Skipped (the title is in the list already):") << IssueLines(result.Skipped);
    if (!result.Refused.isEmpty())
        lines << QString() << tr("Refused:") << IssueLines(result.Refused);
    emit StatusMessage(lines.first());
    FMessages.Show(lines.join(QLatin1Char('\n')), TMsgKind::Information, TMsgButtons::Ok);
}

void TDirectoryPanel::ExportCsvClick()
{
    const QString path =
        AskFile(TFileQuestion::Save, tr("Export Directories"), tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    ExportDirectoriesToCsv(path, FDirectories);
    emit StatusMessage(tr("%1 directories exported to %2.").arg(FDirectories.Count()).arg(path));
}

void TDirectoryPanel::ExportReportClick()
{
    const QString project = SelectedProjectName();
    if (project.isEmpty()) {
        FMessages.Show(tr("Select the project whose submissions the report lists."), TMsgKind::Information,
                       TMsgButtons::Ok);
        return;
    }
    const QString path = AskFile(TFileQuestion::Save, tr("Export Submission Report for %1").arg(project),
                                 tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    ExportSubmissionReport(path, project, FDirectories, FRecords, false);
    emit StatusMessage(tr("The submission report for %1 was saved to %2.").arg(project, path));
}

// Remembered state ---------------------------------------------------------------------------------------

void TDirectoryPanel::SaveState() const
{
    const std::optional<QString> fileName = WritableWindowStateFileName();
    if (!fileName)
        return;
    QSettings state(*fileName, QSettings::IniFormat);
    state.beginGroup(StateGroup);
    QStringList widths;
    for (int column = 0; column < FModel->columnCount(); ++column)
        widths.append(QString::number(ui->lvwItems->header()->sectionSize(column)));
    state.setValue(QStringLiteral("ColumnWidths"), widths.join(QLatin1Char(',')));
    state.setValue(QStringLiteral("SortColumn"), FModel->SortColumn());
    state.setValue(QStringLiteral("SortDescending"), FModel->SortOrder() == Qt::DescendingOrder);
    state.setValue(QStringLiteral("Project"), SelectedProjectName());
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
    QList<int> remembered(FModel->columnCount(), 0);
    for (int column = 0; column < widths.size() && column < remembered.size(); ++column)
        remembered[column] = std::clamp(widths[column].toInt(), 0, 4000);
    // A column without a remembered width takes the width of its contents.
    if (remembered.contains(0))
        ui->lvwItems->header()->resizeSections(QHeaderView::ResizeToContents);
    for (int column = 0; column < remembered.size(); ++column)
        if (remembered[column] > 0)
            ui->lvwItems->header()->resizeSection(column, remembered[column]);
        else
            KeepColumnTextWhole(column);
    const int column = state.value(QStringLiteral("SortColumn"), -1).toInt();
    if (column >= 0 && column < FModel->columnCount())
        FModel->sort(column, state.value(QStringLiteral("SortDescending")).toBool() ? Qt::DescendingOrder
                                                                                    : Qt::AscendingOrder);
    const QString project = state.value(QStringLiteral("Project")).toString();
    const int entry = project.isEmpty() ? -1 : ui->cbxProjects->findText(project, Qt::MatchExactly);
    if (entry >= 0)
        ui->cbxProjects->setCurrentIndex(entry);
    FLastOpened = {state.value(QStringLiteral("LastDirectoryTitle")).toString(),
                   state.value(QStringLiteral("LastDirectoryURL")).toString()};
    for (int record = 0; !FLastOpened.Title.isEmpty() && record < FDirectories.Count(); ++record)
        if (KeyOf(FDirectories.Record(record)) == FLastOpened) {
            SelectDirectory(record);
            break;
        }
}
