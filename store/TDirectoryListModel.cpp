#include "store/TDirectoryListModel.h"

#include "store/USortStyles.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

constexpr std::array<const char*, TDirectoryListModel::ColumnCount> ColumnCaptions = {
    "Website Directory", "Category", "Type", "PR", "Alexa", "Status",
};

// One distinct cell's sort key: numbers compare as numbers, everything else as text. Text views the cell
// itself, or its case-folded copy kept beside the keys.
struct TSortKey
{
    bool IsNumber = false;
    double Number = 0;
    QStringView Text;
};

TSortKey MakeSortKey(TSortStyle style, const QString& cell, std::vector<QString>& folded)
{
    TSortKey key;
    if (style == TSortStyle::Numeric) {
        if (const std::optional<double> number = CellNumber(cell)) {
            key.IsNumber = true;
            key.Number = *number;
            return key;
        }
    }
    if (style == TSortStyle::TextNoCase) {
        folded.push_back(cell.toCaseFolded());
        key.Text = folded.back();
    } else {
        key.Text = cell;
    }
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

// The positions in order sorted by rank, equal ranks in the order they had: a counting sort, linear in
// the number of positions.
void StableSortByRank(std::vector<int>& order, const std::vector<int>& rankOf, int rankCount)
{
    std::vector<int> start(size_t(rankCount) + 1, 0);
    for (const int position : order)
        ++start[size_t(rankOf[size_t(position)]) + 1];
    for (size_t rank = 1; rank < start.size(); ++rank)
        start[rank] += start[rank - 1];
    std::vector<int> sorted(order.size());
    for (const int position : order)
        sorted[size_t(start[size_t(rankOf[size_t(position)])]++)] = position;
    order = std::move(sorted);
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

const QString& TDirectoryListModel::SortCell(int record) const
{
    if (FSortColumn != colStatus)
        return Field(FDirectories.Record(record), FSortColumn);
    const int status = StatusOfRecord(record);
    static const QString none;
    return status >= 0 && status < FStatusNames.size() ? FStatusNames[status] : none;
}

std::vector<int> TDirectoryListModel::SortRanks(int& rankCount) const
{
    const TSortStyle style =
        FSortColumn == colStatus ? TSortStyle::TextNoCase : SortStyleOfColumn(FSortColumn - 1);
    const int count = FDirectories.Count();
    // Cells that share a buffer (the store keeps one copy of each repeated value) get one key, made once.
    std::vector<int> groupOf(static_cast<size_t>(count));
    std::vector<const QString*> groupCell;
    std::unordered_map<const QChar*, int> groupOfBuffer;
    const bool unique = FSortColumn == colTitle;
    for (int record = 0; record < count; ++record) {
        const QString& cell = SortCell(record);
        int group = int(groupCell.size());
        if (!unique) {
            const auto [found, added] = groupOfBuffer.try_emplace(cell.constData(), group);
            group = found->second;
            if (!added) {
                groupOf[size_t(record)] = group;
                continue;
            }
        }
        groupCell.push_back(&cell);
        groupOf[size_t(record)] = group;
    }
    std::vector<QString> folded;
    folded.reserve(style == TSortStyle::Numeric ? 0 : groupCell.size());
    std::vector<TSortKey> keys;
    keys.reserve(groupCell.size());
    for (const QString* cell : groupCell)
        keys.push_back(MakeSortKey(style, *cell, folded));
    std::vector<int> groups(keys.size());
    for (size_t group = 0; group < groups.size(); ++group)
        groups[group] = int(group);
    std::sort(groups.begin(), groups.end(),
              [&keys](int a, int b) { return KeyLess(keys[size_t(a)], keys[size_t(b)]); });
    // Equal keys share a rank; descending is the ascending order reversed as a whole.
    std::vector<int> rankOfGroup(groups.size());
    int rank = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (i > 0 && KeyLess(keys[size_t(groups[i - 1])], keys[size_t(groups[i])]))
            ++rank;
        rankOfGroup[size_t(groups[i])] = rank;
    }
    rankCount = groups.empty() ? 0 : rank + 1;
    std::vector<int> rankOf(static_cast<size_t>(count));
    for (int record = 0; record < count; ++record) {
        const int ascending = rankOfGroup[size_t(groupOf[size_t(record)])];
        rankOf[size_t(record)] = FSortOrder == Qt::AscendingOrder ? ascending : rankCount - 1 - ascending;
    }
    return rankOf;
}

void TDirectoryListModel::SortOrderInPlace()
{
    if (FSortColumn < 0)
        return;
    // Rows whose cells compare equal keep their order.
    int rankCount = 0;
    const std::vector<int> rankOf = SortRanks(rankCount);
    StableSortByRank(FOrder, rankOf, rankCount);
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
