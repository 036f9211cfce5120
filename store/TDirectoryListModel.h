#pragma once

#include "store/UStores.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

// The directory list as the window shows it: one row per record of the directory store, in the order the
// user sorted it by, narrowed by the filter. Rows never copy the store: a row is the position of its record,
// so each row acts on its own record even when titles repeat.
//
// A sort ranks the sort column's distinct values: a value the store pools (one buffer for every row that
// repeats it) is keyed once, the keys' texts lie one after another in one block (folded for the columns that
// ignore letter case), and std::stable_sort orders them; the rows then follow their ranks by
// std::stable_sort, so equal rows keep their order. The ranks of the column sorted last are kept until a
// record (or, for the Status column, a status) changes, so a second click on a header only reverses the rows.
//
// Sorting and filtering work on a permutation of record positions held here, with a sort key made once per
// distinct cell, ranked, and the rows then placed by rank in one linear pass. The ranks of the column last
// sorted are kept until a record changes.
class TDirectoryListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colTitle,
        colCategory,
        colType,
        colPageRank,
        colAlexa,
        colStatus,
        colChecked,
        ColumnCount
    };

    explicit TDirectoryListModel(TDDirectories& directories, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The column the rows are sorted by (-1: store order) and its direction.
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    // Every record anew, after the store was loaded or replaced.
    void Reload();
    // The store gained a record at its end (TDDirectories::Add), or one record was edited in place.
    void RecordAppended();
    void RecordChanged(int record);
    // Deletes a record from the store; the model does it, so views never see a row without its record.
    void RemoveRecord(int record);

    // Store position of a row, or -1; row of a store position, or -1 when the filter hides it.
    int RecordAt(int row) const;
    int RowOf(int record) const;

    // Narrows the rows to those whose title, address or category holds the text (letter case ignored),
    // and whose status is the one given (-1: any status).
    void SetFilterText(const QString& text);
    void SetStatusFilter(int status);
    QString FilterText() const { return FFilterText; }
    int StatusFilter() const { return FStatusFilter; }

    // The status of every record (by store position) and the words for each status, shown in the Status
    // column and used by the status filter. Without them the column is empty and the filter passes all.
    void SetStatuses(std::vector<qint8> statusOfRecord, QStringList statusNames);
    void SetRecordStatus(int record, int status);
    int StatusOfRecord(int record) const;

    // The result of the last check of every record's address (by store position, -1: not checked) and the
    // words for each, shown in the Checked column; the check filter shows one result (-1: any).
    void SetChecks(std::vector<qint8> checkOfRecord, QStringList checkNames);
    void SetRecordCheck(int record, int check);
    int CheckOfRecord(int record) const;
    void SetCheckFilter(int check);
    int CheckFilter() const { return FCheckFilter; }
    // What the Checked cell's tip says of a record's check (when it was made, where a moved site went), asked
    // only when the tip shows: the dates stay in the records.
    void SetCheckDetail(std::function<QString(int record)> detail) { FCheckDetail = std::move(detail); }

    // A cell shows at most this many characters: a field of megabytes must not make the list crawl.
    static constexpr int MaxShownCellLength = 500;
    // The text a cell shows for a record.
    QString CellText(int record, int column) const;

private:
    const QString& Field(const TDDirectory& directory, int column) const;
    // The cell a record sorts by in the sort column, and every record's rank in ascending order.
    const QString& SortCell(int record) const;
    std::vector<int> SortRanks() const;
    // Drops the ranks kept from the last sort: a cell or a record changed.
    void ForgetRanks();
    void ForgetStatusRanks();
    // The words a status or check column shows for a record.
    const QString& MarkCell(int record, int column) const;
    bool PassesFilter(int record) const;
    void SortOrderInPlace();
    void ApplyFilter();
    void RebuildRows();

    TDDirectories& FDirectories;
    // Every record position in sort order, and the ones the filter lets through (in the same order).
    std::vector<int> FOrder;
    std::vector<int> FRows;
    std::vector<qint8> FStatuses;
    QStringList FStatusNames;
    std::vector<qint8> FChecks;
    QStringList FCheckNames;
    std::function<QString(int)> FCheckDetail;
    int FCheckFilter = -1;
    QString FFilterText;
    int FStatusFilter = -1;
    int FSortColumn = -1;
    // The ranks of the last column sorted, so a second click on its header only reverses the rows.
    int FRankedColumn = -1;
    std::vector<int> FAscendingRanks;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};
