#pragma once

#include "records/USubmissions.h"
#include "store/TDirectoryListModel.h"
#include "store/UStores.h"
#include "store/ui/TDirectoryPanel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QWidget>

// The project's submission records as the file in the folder holds them (none when it cannot be opened).
inline QList<TSubmissionRecord> RecordsOf(const QString& folder, const QString& project)
{
    TSubmissionRecords records(folder);
    return records.Open().isEmpty() ? records.ProjectRecords(project) : QList<TSubmissionRecord>{};
}

// The main window's directory and project panel, found by object name as a user's tools would.
inline TDirectoryPanel* DirectoryPanelIn(const QWidget* window)
{
    return window->findChild<TDirectoryPanel*>(QStringLiteral("panDirectories"));
}
inline QTreeView* DirectoryViewIn(const QWidget* window)
{
    return window->findChild<QTreeView*>(QStringLiteral("lvwItems"));
}
inline QComboBox* ProjectSelectorIn(const QWidget* window)
{
    return window->findChild<QComboBox*>(QStringLiteral("cbxProjects"));
}

// The texts a column shows, top to bottom.
inline QStringList ShownColumn(const QAbstractItemView* list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts.append(list->model()->index(row, column).data().toString());
    return texts;
}

// The store position of the record a row shows.
inline int RecordOfRow(const QAbstractItemView* list, int row)
{
    return qobject_cast<const TDirectoryListModel*>(list->model())->RecordAt(row);
}

// The first row showing this title, or -1.
inline int RowTitled(const QAbstractItemView* list, const QString& title)
{
    return int(ShownColumn(list, 0).indexOf(title));
}

inline void SelectListRow(QAbstractItemView* list, int row)
{
    list->setCurrentIndex(list->model()->index(row, 0));
}

inline void ClickListHeader(QTreeView* list, int column)
{
    QHeaderView* header = list->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}
