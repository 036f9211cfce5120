#include "store/TDirectoryListModel.h"

#include "store/USortStyles.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, TDirectoryListModel::ColumnCount> ColumnCaptions = {
    "Website Directory", "Category", "Type", "PR", "Alexa", "Status",
};

// One cell's sort key, made once per sort: numbers compare as numbers, everything else as text.
struct TSortKey
{
    bool IsNumber = false;
    double Number = 0;
    QString Text;
};

TSortKey MakeSortKey(TSortStyle style, const QString& cell)
{
    TSortKey key;
    if (style == TSortStyle::Numeric) {
        if (const std::optional<double> number = CellNumber(cell)) {
            key.IsNumber = true;
            key.Number = *number;
            return key;
        }
    }
    key.Text = style == TSortStyle::TextNoCase ? cell.toCaseFolded() : cell;
    return key;
}

// Numbers first in numeric order, then texts in text order.
bool KeyLess(const TSortKey& left, const TSortKey& right)
{
    if (left.IsNumber != right.IsNumber)
        return left.IsNumber;
    if (left.IsNumber)
        return left.Number < right.Number;
    return left.Text < right.Text;
}

QString Shown(const QString& cell)
{
    if (cell.size() <= TDirectoryListModel::MaxShownCellLength)
        return cell;
    return cell.left(TDirectoryListModel::MaxShownCellLength) + QChar(0x2026);
}

} // namespace

TDirectoryListModel::TDirectoryListModel(TDDirectories& directories, QObject* parent)
    : QAbstractTableModel(parent), FDirectories(directories)
{
    Reload();
}

int TDirectoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TDirectoryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TDirectoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole))
        return {};
    const int record = RecordAt(index.row());
    if (record < 0)
        return {};
    if (role == Qt::ToolTipRole)
        return index.column() == colTitle ? Shown(FDirectories.Record(record).URL) : QVariant();
    return CellText(record, index.column());
}

QVariant TDirectoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::AccessibleTextRole)
        return tr(ColumnCaptions[size_t(section)]);
    if (role != Qt::DisplayRole)
        return {};
    QString caption = tr(ColumnCaptions[size_t(section)]);
    // The sort mark stands in the caption, so it shows whatever the style draws for headers.
    if (section == FSortColumn)
        caption.prepend(FSortOrder == Qt::AscendingOrder ? QStringLiteral("\u25B2 ")
                                                         : QStringLiteral("\u25BC "));
    return caption;
}

QString TDirectoryListModel::CellText(int record, int column) const
{
    if (column == colStatus) {
        const int status = StatusOfRecord(record);
        return status >= 0 && status < FStatusNames.size() ? FStatusNames[status] : QString();
    }
    return Shown(Field(FDirectories.Record(record), column));
}

const QString& TDirectoryListModel::Field(const TDDirectory& directory, int column) const
{
    switch (column) {
    case colTitle:
        return directory.Title;
    case colCategory:
        return directory.Category;
    case colType:
        return directory.Type;
    case colPageRank:
        return directory.PageRank;
    case colAlexa:
        return directory.AlexaRank;
    default:
        break;
    }
    static const QString none;
    return none;
}

void TDirectoryListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> recordsBefore;
    recordsBefore.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        recordsBefore.push_back(RecordAt(index.row()));

    FSortColumn = column;
    FSortOrder = order;
    SortOrderInPlace();
    ApplyFilter();

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = RowOf(recordsBefore[size_t(i)]);
        after.append(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TDirectoryListModel::SortOrderInPlace()
{
    if (FSortColumn < 0)
        return;
    const TSortStyle style =
        FSortColumn == colStatus ? TSortStyle::TextNoCase : SortStyleOfColumn(FSortColumn - 1);
    std::vector<TSortKey> keys(size_t(FDirectories.Count()));
    for (int record = 0; record < FDirectories.Count(); ++record)
        keys[size_t(record)] =
            MakeSortKey(style, FSortColumn == colStatus ? CellText(record, colStatus)
                                                        : Field(FDirectories.Record(record), FSortColumn));
    // Descending is the ascending order reversed as a whole; rows that compare equal keep their order.
    if (FSortOrder == Qt::AscendingOrder)
        std::stable_sort(FOrder.begin(), FOrder.end(),
                         [&keys](int a, int b) { return KeyLess(keys[size_t(a)], keys[size_t(b)]); });
    else
        std::stable_sort(FOrder.begin(), FOrder.end(),
                         [&keys](int a, int b) { return KeyLess(keys[size_t(b)], keys[size_t(a)]); });
}

void TDirectoryListModel::Reload()
{
    beginResetModel();
    FOrder.resize(size_t(FDirectories.Count()));
    for (int record = 0; record < FDirectories.Count(); ++record)
        FOrder[size_t(record)] = record;
    FStatuses.assign(size_t(FDirectories.Count()), -1);
    SortOrderInPlace();
    ApplyFilter();
    endResetModel();
}

void TDirectoryListModel::RecordAppended()
{
    // A new record shows at the end of the list, where the user looks for what was just added; the next
    // sort puts it in its place.
    const int record = FDirectories.Count() - 1;
    FOrder.push_back(record);
    FStatuses.resize(size_t(FDirectories.Count()), qint8(-1));
    if (!PassesFilter(record))
        return;
    const int row = int(FRows.size());
    beginInsertRows({}, row, row);
    FRows.push_back(record);
    endInsertRows();
}

void TDirectoryListModel::RecordChanged(int record)
{
    const int row = RowOf(record);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TDirectoryListModel::RemoveRecord(int record)
{
    if (record < 0 || record >= FDirectories.Count())
        return;
    const int row = RowOf(record);
    if (row >= 0)
        beginRemoveRows({}, row, row);
    FDirectories.Delete(record);
    const auto dropRecord = [record](std::vector<int>& positions) {
        positions.erase(std::remove(positions.begin(), positions.end(), record), positions.end());
        for (int& position : positions)
            if (position > record)
                --position;
    };
    dropRecord(FOrder);
    dropRecord(FRows);
    if (size_t(record) < FStatuses.size())
        FStatuses.erase(FStatuses.begin() + record);
    if (row >= 0)
        endRemoveRows();
}

int TDirectoryListModel::RecordAt(int row) const
{
    return row >= 0 && size_t(row) < FRows.size() ? FRows[size_t(row)] : -1;
}

int TDirectoryListModel::RowOf(int record) const
{
    const auto found = std::find(FRows.begin(), FRows.end(), record);
    return found == FRows.end() ? -1 : int(found - FRows.begin());
}

void TDirectoryListModel::SetFilterText(const QString& text)
{
    if (text == FFilterText)
        return;
    FFilterText = text;
    RebuildRows();
}

void TDirectoryListModel::SetStatusFilter(int status)
{
    if (status == FStatusFilter)
        return;
    FStatusFilter = status;
    RebuildRows();
}

void TDirectoryListModel::SetStatuses(std::vector<qint8> statusOfRecord, QStringList statusNames)
{
    FStatuses = std::move(statusOfRecord);
    FStatuses.resize(size_t(FDirectories.Count()), qint8(-1));
    FStatusNames = std::move(statusNames);
    if (FSortColumn == colStatus || FStatusFilter >= 0) {
        beginResetModel();
        SortOrderInPlace();
        ApplyFilter();
        endResetModel();
    } else if (!FRows.empty()) {
        emit dataChanged(index(0, colStatus), index(int(FRows.size()) - 1, colStatus));
    }
}

void TDirectoryListModel::SetRecordStatus(int record, int status)
{
    if (record < 0 || size_t(record) >= FStatuses.size())
        return;
    FStatuses[size_t(record)] = qint8(status);
    if (FStatusFilter >= 0)
        RebuildRows();
    else
        RecordChanged(record);
}

int TDirectoryListModel::StatusOfRecord(int record) const
{
    return record >= 0 && size_t(record) < FStatuses.size() ? FStatuses[size_t(record)] : -1;
}

bool TDirectoryListModel::PassesFilter(int record) const
{
    if (FStatusFilter >= 0 && StatusOfRecord(record) != FStatusFilter)
        return false;
    if (FFilterText.isEmpty())
        return true;
    const TDDirectory& directory = FDirectories.Record(record);
    return directory.Title.contains(FFilterText, Qt::CaseInsensitive) ||
           directory.URL.contains(FFilterText, Qt::CaseInsensitive) ||
           directory.Category.contains(FFilterText, Qt::CaseInsensitive);
}

void TDirectoryListModel::ApplyFilter()
{
    FRows.clear();
    if (FFilterText.isEmpty() && FStatusFilter < 0) {
        FRows = FOrder;
        return;
    }
    FRows.reserve(FOrder.size());
    for (const int record : FOrder)
        if (PassesFilter(record))
            FRows.push_back(record);
}

void TDirectoryListModel::RebuildRows()
{
    beginResetModel();
    ApplyFilter();
    endResetModel();
}
