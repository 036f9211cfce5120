#include "store/TDirectoryListModel.h"

#include "store/USortStyles.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, TDirectoryListModel::ColumnCount> ColumnCaptions = {
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Website Directory"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Category"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Type"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "PR"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Alexa"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Status"),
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

// The group of each text buffer: open addressing over a table made once for all records, so grouping
// 200,000 cells allocates nothing per cell.
class TBufferGroups
{
public:
    explicit TBufferGroups(int count)
    {
        size_t size = 16;
        while (size < size_t(count) * 2)
            size *= 2;
        FSlots.assign(count > 0 ? size : 0, {nullptr, -1});
    }

    // The group of the buffer, or newGroup when the buffer is new.
    int GroupOf(const QChar* buffer, int newGroup)
    {
        const size_t mask = FSlots.size() - 1;
        for (size_t slot = (quintptr(buffer) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;;
             slot = (slot + 1) & mask) {
            if (FSlots[slot].second < 0) {
                FSlots[slot] = {buffer, newGroup};
                return newGroup;
            }
            if (FSlots[slot].first == buffer)
                return FSlots[slot].second;
        }
    }

private:
    std::vector<std::pair<const QChar*, int>> FSlots;
};

// Three UTF-16 code units from depth on, each plus one in 17 bits (0: the text has ended), packed so that
// integer order is text order; then how many code units are left, capped at 4 (4: more than this chunk).
struct TTextChunk
{
    quint64 Units;
    int Left;
    int Group;
};

TTextChunk ChunkOf(QStringView text, qsizetype depth, int group)
{
    quint64 units = 0;
    for (qsizetype i = depth; i < depth + 3; ++i)
        units = (units << 17) | (i < text.size() ? quint64(text[i].unicode()) + 1 : 0);
    return {units, int(std::min<qsizetype>(std::max<qsizetype>(text.size() - depth, 0), 4)), group};
}

// Sorts groups[begin, end) by their texts, three code units at a time (most significant first): each step
// sorts plain integers, and only runs that still tie look further, so texts sharing long beginnings cost
// one pass per three shared characters instead of a full comparison at every step of a comparison sort.
// The runs wait on a list of their own, not on the call stack: two long equal texts make many steps.
void SortTexts(std::vector<int>& groups, size_t begin, size_t end, const std::vector<TSortKey>& keys)
{
    struct TRun
    {
        size_t Begin, End;
        qsizetype Depth;
    };
    std::vector<TRun> runs = {{begin, end, 0}};
    std::vector<TTextChunk> chunks;
    while (!runs.empty()) {
        const TRun run = runs.back();
        runs.pop_back();
        chunks.clear();
        for (size_t i = run.Begin; i < run.End; ++i)
            chunks.push_back(ChunkOf(keys[size_t(groups[i])].Text, run.Depth, groups[i]));
        std::sort(chunks.begin(), chunks.end(), [](const TTextChunk& a, const TTextChunk& b) {
            return a.Units != b.Units ? a.Units < b.Units : a.Left < b.Left;
        });
        for (size_t i = 0; i < chunks.size();) {
            size_t j = i + 1;
            while (j < chunks.size() && chunks[j].Units == chunks[i].Units &&
                   chunks[j].Left == chunks[i].Left)
                ++j;
            if (j - i > 1 && chunks[i].Left > 3)
                runs.push_back({run.Begin + i, run.Begin + j, run.Depth + 3});
            i = j;
        }
        for (size_t i = 0; i < chunks.size(); ++i)
            groups[run.Begin + i] = chunks[i].Group;
    }
}

// Every group's position in key order: numbers first, in numeric order, then texts.
std::vector<int> GroupsInKeyOrder(const std::vector<TSortKey>& keys)
{
    std::vector<int> groups;
    groups.reserve(keys.size());
    for (size_t group = 0; group < keys.size(); ++group)
        if (keys[group].IsNumber)
            groups.push_back(int(group));
    std::sort(groups.begin(), groups.end(),
              [&keys](int a, int b) { return keys[size_t(a)].Number < keys[size_t(b)].Number; });
    const size_t numbers = groups.size();
    for (size_t group = 0; group < keys.size(); ++group)
        if (!keys[group].IsNumber)
            groups.push_back(int(group));
    SortTexts(groups, numbers, groups.size(), keys);
    return groups;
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
    TBufferGroups groupOfBuffer(FSortColumn == colTitle ? 0 : count);
    for (int record = 0; record < count; ++record) {
        const QString& cell = SortCell(record);
        const int group = FSortColumn == colTitle
                              ? int(groupCell.size())
                              : groupOfBuffer.GroupOf(cell.constData(), int(groupCell.size()));
        if (group == int(groupCell.size()))
            groupCell.push_back(&cell);
        groupOf[size_t(record)] = group;
    }
    std::vector<QString> folded;
    folded.reserve(style == TSortStyle::Numeric ? 0 : groupCell.size());
    std::vector<TSortKey> keys;
    keys.reserve(groupCell.size());
    for (const QString* cell : groupCell)
        keys.push_back(MakeSortKey(style, *cell, folded));
    std::vector<int> groups = GroupsInKeyOrder(keys);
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
