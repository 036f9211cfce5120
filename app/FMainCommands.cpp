#include "app/FMain.h"

#include "store/UErrorGuard.h"
#include "store/UUtils.h"
#include "store/ui/FDirectory.h"
#include "store/ui/FProject.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Selects the selector entry equal to name without regard to letter case, or nothing.
void SelectProjectNamed(QComboBox* projects, const QString& name)
{
    projects->setCurrentIndex(projects->findText(name, Qt::MatchFixedString));
}

void SelectProjectAfterDelete(QComboBox* projects, int position)
{
    if (position < projects->count())
        projects->setCurrentIndex(position);
    if (projects->currentIndex() < 0 && position - 1 >= 0 && position - 1 < projects->count())
        projects->setCurrentIndex(position - 1);
}

QTreeWidgetItem* SelectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void SelectRow(QTreeWidget* list, int position)
{
    if (QTreeWidgetItem* row = list->topLevelItem(position)) {
        list->setCurrentItem(row);
        row->setSelected(true);
    }
}

void SelectRowAfterDelete(QTreeWidget* list, int position)
{
    SelectRow(list, position);
    if (!SelectedRow(list))
        SelectRow(list, position - 1);
}

} // namespace

void TfrmMain::WireCommands()
{
    connect(btnAddProject, &QPushButton::clicked, this, Guarded(*msgMain, [this] { btnAddProjectClick(); }));
    connect(btnEditProject, &QPushButton::clicked, this,
            Guarded(*msgMain, [this] { btnEditProjectClick(); }));
    connect(btnDeleteProject, &QPushButton::clicked, this,
            Guarded(*msgMain, [this] { btnDeleteProjectClick(); }));
    connect(btnAddDirectory, &QPushButton::clicked, this,
            Guarded(*msgMain, [this] { btnAddDirectoryClick(); }));
    connect(btnEditDirectory, &QPushButton::clicked, this,
            Guarded(*msgMain, [this] { btnEditDirectoryClick(); }));
    connect(btnDeleteDirectory, &QPushButton::clicked, this,
            Guarded(*msgMain, [this] { btnDeleteDirectoryClick(); }));
}

void TfrmMain::btnAddProjectClick()
{
    if (!FProjectsLoaded)
        return;
    TfrmProject dialog(Projects, *msgMain, this);
    if (dialog.exec() == mrOk)
        ProjectsChanged();
    // Refilled after Cancel too: the name left in the box is selected when a project has it.
    FillProjectList();
    SelectProjectNamed(cbxProjects, dialog.edtProjName->text());
}

void TfrmMain::btnEditProjectClick()
{
    const int index = Projects.IndexOf(UpperAscii(cbxProjects->currentText()));
    if (index < 0 || !FProjectsLoaded)
        return;
    TfrmProject dialog(Projects, *msgMain, this);
    dialog.setWindowTitle(QStringLiteral("Edit Project"));
    dialog.EditIndex = index;
    dialog.LoadProjectIntoControls();
    if (dialog.exec() == mrOk)
        ProjectsChanged();
    FillProjectList();
    SelectProjectNamed(cbxProjects, dialog.edtProjName->text());
}

void TfrmMain::btnDeleteProjectClick()
{
    if (cbxProjects->currentIndex() < 0 || !FProjectsLoaded)
        return;
    if (msgMain->Show(QStringLiteral("Are you sure to delete the current project?"), TMsgKind::Information,
                      TMsgButtons::OkCancel) != mrOk)
        return;
    const int index = Projects.IndexOf(UpperAscii(cbxProjects->currentText()));
    if (index < 0)
        return;
    Projects.Delete(index);
    ProjectsChanged();
    cbxProjects->removeItem(cbxProjects->currentIndex());
    cbxProjects->setCurrentIndex(-1);
    // The store position picks the entry of the alphabetical selector that is selected next.
    SelectProjectAfterDelete(cbxProjects, index);
    cbxProjects->repaint();
    QCoreApplication::processEvents();
}

void TfrmMain::btnAddDirectoryClick()
{
    if (!FDirectoriesLoaded)
        return;
    TfrmDirectory dialog(Directories, *msgMain, this);
    if (dialog.exec() != mrOk)
        return;
    DirectoriesChanged();
    AddDirectoryRow(Directories.Record(Directories.Count() - 1));
    ShowDirectoryCount();
    QTreeWidgetItem* row = lvwItems->topLevelItem(lvwItems->topLevelItemCount() - 1);
    lvwItems->setCurrentItem(row);
    row->setSelected(true);
    FitDirectoryColumns(lvwItems);
    lvwItems->scrollToItem(row, QAbstractItemView::EnsureVisible);
}

void TfrmMain::btnEditDirectoryClick()
{
    QTreeWidgetItem* row = SelectedRow(lvwItems);
    if (!row || !FDirectoriesLoaded)
        return;
    const int index = Directories.IndexOfRecord(DirectoryOfRow(row));
    if (index < 0)
        return;
    TfrmDirectory dialog(Directories, *msgMain, this);
    dialog.setWindowTitle(QStringLiteral("Edit Directory"));
    dialog.EditIndex = index;
    dialog.LoadDirectoryIntoControls();
    if (dialog.exec() != mrOk)
        return;
    DirectoriesChanged();
    ShowDirectoryInRow(row, Directories.Record(index));
    FitDirectoryColumns(lvwItems);
    lvwItems->scrollToItem(row, QAbstractItemView::EnsureVisible);
}

void TfrmMain::btnDeleteDirectoryClick()
{
    QTreeWidgetItem* row = SelectedRow(lvwItems);
    if (!row || !FDirectoriesLoaded)
        return;
    if (msgMain->Show(QStringLiteral("Are you sure to delete the current directory?"), TMsgKind::Information,
                      TMsgButtons::OkCancel) != mrOk)
        return;
    const int index = Directories.IndexOfRecord(DirectoryOfRow(row));
    if (index < 0)
        return;
    Directories.Delete(index);
    DirectoriesChanged();
    delete row;
    ShowDirectoryCount();
    lvwItems->clearSelection();
    // The store position picks the row that is selected next, whatever order the list shows.
    SelectRowAfterDelete(lvwItems, index);
    lvwItems->repaint();
    QCoreApplication::processEvents();
}
