#include "store/TDirectoryListModel.h"

#include "store/USortStyles.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<const char*, TDirectoryListModel::ColumnCount> ColumnCaptions = {
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Website Directory"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Category"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Type"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "PR"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Alexa"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Status"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Checked"),
};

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

// The chunk's order as one integer: the code units, then what is left (below 8).
quint64 OrderOf(const TTextChunk& chunk)
{
    return (chunk.Units << 3) | quint64(chunk.Left);
}

// Sorts the chunks by OrderOf, eleven bits at a time from the lowest: linear in their number, and stable, so
// chunks that tie stay in the order they came in. A digit all chunks share costs one counting pass.
void RadixSort(std::vector<TTextChunk>& chunks, std::vector<TTextChunk>& spare)
{
    constexpr int DigitBits = 11;
    constexpr int KeyBits = 3 * 17 + 3;
    constexpr quint64 DigitMask = (quint64(1) << DigitBits) - 1;
    std::vector<size_t> place(size_t(1) << DigitBits);
    spare.resize(chunks.size());
    for (int shift = 0; shift < KeyBits; shift += DigitBits) {
        std::fill(place.begin(), place.end(), 0);
        for (const TTextChunk& chunk : chunks)
            ++place[OrderOf(chunk) >> shift & DigitMask];
        if (std::find(place.begin(), place.end(), chunks.size()) != place.end())
            continue;
        size_t next = 0;
        for (size_t& digitPlace : place)
            next += std::exchange(digitPlace, next);
        for (const TTextChunk& chunk : chunks)
            spare[place[OrderOf(chunk) >> shift & DigitMask]++] = chunk;
        chunks.swap(spare);
    }
}

// The sort keys of a column's distinct cells, one group each: numbers as numbers, texts as they are or, where
// the column ignores letter case, folded. The texts are copied one after another into one block: every pass
// of the sort then reads that block, mostly in order, instead of cells spread over the whole heap.
class TGroupKeys
{
public:
    explicit TGroupKeys(TSortStyle style) : FStyle(style) {}

    void Reserve(int groups)
    {
        FSpans.reserve(size_t(groups));
        FUnits.reserve(size_t(groups) * 24);
    }

    // Adds the next group's cell.
    void Add(const QString& cell)
    {
        const int group = int(FSpans.size());
        if (FStyle == TSortStyle::Numeric) {
            if (const std::optional<double> number = CellNumber(cell)) {
                FNumbers.push_back({*number, group});
                FSpans.push_back({0, 0});
                return;
            }
        }
        FTextGroups.push_back(group);
        // Viewed, not copied: a copy of the cell would write its reference count, in every record.
        QString folded;
        const QStringView text = FStyle == TSortStyle::TextNoCase ? (folded = cell.toCaseFolded()) : cell;
        FSpans.push_back({qsizetype(FUnits.size()), text.size()});
        FUnits.insert(FUnits.end(), text.utf16(), text.utf16() + text.size());
    }

    // Every group's rank in ascending order (numbers first, in numeric order, then texts); equal keys
    // share a rank.
    std::vector<int> Ranks(int& rankCount)
    {
        std::sort(FNumbers.begin(), FNumbers.end());
        SortTexts();
        std::vector<int> rankOfGroup(FSpans.size());
        int rank = -1;
        for (size_t i = 0; i < FNumbers.size(); ++i) {
            if (i == 0 || FNumbers[i - 1].first < FNumbers[i].first)
                ++rank;
            rankOfGroup[size_t(FNumbers[i].second)] = rank;
        }
        for (size_t i = 0; i < FTextGroups.size(); ++i) {
            if (i == 0 || !FSameAsPrevious[i])
                ++rank;
            rankOfGroup[size_t(FTextGroups[i])] = rank;
        }
        rankCount = rank + 1;
        return rankOfGroup;
    }

private:
    QStringView Text(int group) const
    {
        const TSpan& span = FSpans[size_t(group)];
        return QStringView(FUnits.data() + span.Offset, span.Length);
    }

    // How many code units from depth on all texts of the run share.
    qsizetype CommonPrefix(size_t begin, size_t end, qsizetype depth) const
    {
        const QStringView first = Text(FTextGroups[begin]);
        qsizetype common = std::max<qsizetype>(first.size() - depth, 0);
        for (size_t i = begin + 1; i < end && common > 0; ++i) {
            const QStringView text = Text(FTextGroups[i]);
            qsizetype shared = 0;
            const qsizetype limit = std::min(common, std::max<qsizetype>(text.size() - depth, 0));
            while (shared < limit && text[depth + shared] == first[depth + shared])
                ++shared;
            common = shared;
        }
        return common;
    }

    // Sorts the texts three code units at a time (most significant first), after skipping what a run's
    // texts all share: each step sorts plain integers, and only runs that still tie look further, so texts
    // with long equal beginnings cost a pass per run, not a full comparison at every step of a comparison
    // sort. The runs wait on a list of their own, not on the call stack: long equal texts make many steps.
    // A long run is sorted by a stable, linear sort: its runs keep the order of their groups, which is the
    // order their texts lie in memory, so the passes over them read memory forwards instead of jumping.
    void SortTexts()
    {
        constexpr size_t LongRun = 16384;
        struct TRun
        {
            size_t Begin, End;
            qsizetype Depth;
        };
        FSameAsPrevious.assign(FTextGroups.size(), false);
        std::vector<TRun> runs;
        if (FTextGroups.size() > 1)
            runs.push_back({0, FTextGroups.size(), 0});
        std::vector<TTextChunk> chunks, spare;
        while (!runs.empty()) {
            TRun run = runs.back();
            runs.pop_back();
            run.Depth += CommonPrefix(run.Begin, run.End, run.Depth);
            chunks.clear();
            for (size_t i = run.Begin; i < run.End; ++i)
                chunks.push_back(ChunkOf(Text(FTextGroups[i]), run.Depth, FTextGroups[i]));
            if (chunks.size() >= LongRun)
                RadixSort(chunks, spare);
            else
                std::sort(chunks.begin(), chunks.end(),
                          [](const TTextChunk& a, const TTextChunk& b) { return OrderOf(a) < OrderOf(b); });
            for (size_t i = 0; i < chunks.size();) {
                size_t j = i + 1;
                while (j < chunks.size() && OrderOf(chunks[j]) == OrderOf(chunks[i]))
                    ++j;
                if (j - i > 1 && chunks[i].Left > 3)
                    runs.push_back({run.Begin + i, run.Begin + j, run.Depth + 3});
                else
                    // The texts all end within these same three code units: they are equal.
                    std::fill(FSameAsPrevious.begin() + qsizetype(run.Begin + i + 1),
                              FSameAsPrevious.begin() + qsizetype(run.Begin + j), true);
                i = j;
            }
            for (size_t i = 0; i < chunks.size(); ++i)
                FTextGroups[run.Begin + i] = chunks[i].Group;
        }
    }

    TSortStyle FStyle;
    std::vector<std::pair<double, int>> FNumbers;
    std::vector<int> FTextGroups;
    // Where each group's text lies in FUnits (nothing for numbers).
    struct TSpan
    {
        qsizetype Offset;
        qsizetype Length;
    };
    std::vector<TSpan> FSpans;
    std::vector<char16_t> FUnits;
    // After the sort: whether the text at a position equals the one before it (the ranks follow from it).
    std::vector<bool> FSameAsPrevious;
};

// The positions in order sorted by rank (reversed: highest rank first), equal ranks in the order they had:
// a counting sort, linear in the number of positions.
void StableSortByRank(std::vector<int>& order, const std::vector<int>& ascendingRank, int rankCount,
                      bool reversed)
{
    const auto rankOf = [&](int position) {
        const int rank = ascendingRank[size_t(position)];
        return size_t(reversed ? rankCount - 1 - rank : rank);
    };
    std::vector<int> start(size_t(rankCount) + 1, 0);
    for (const int position : order)
        ++start[rankOf(position) + 1];
    for (size_t rank = 1; rank < start.size(); ++rank)
        start[rank] += start[rank - 1];
    std::vector<int> sorted(order.size());
    for (const int position : order)
        sorted[size_t(start[rankOf(position)]++)] = position;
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
    if (column == colStatus || column == colChecked)
        return MarkCell(record, column);
    return Shown(Field(FDirectories.Record(record), column));
}

const QString& TDirectoryListModel::MarkCell(int record, int column) const
{
    static const QString none;
    const int mark = column == colStatus ? StatusOfRecord(record) : CheckOfRecord(record);
    const QStringList& names = column == colStatus ? FStatusNames : FCheckNames;
    return mark >= 0 && mark < names.size() ? names[mark] : none;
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
    if (FSortColumn != colStatus && FSortColumn != colChecked)
        return Field(FDirectories.Record(record), FSortColumn);
    return MarkCell(record, FSortColumn);
}

std::vector<int> TDirectoryListModel::SortRanks(int& rankCount) const
{
    const TSortStyle style =
        FSortColumn >= colStatus ? TSortStyle::TextNoCase : SortStyleOfColumn(FSortColumn - 1);
    const int count = FDirectories.Count();
    TGroupKeys keys(style);
    // Titles are the records' own: every record is a group of its own.
    if (FSortColumn == colTitle) {
        keys.Reserve(count);
        for (int record = 0; record < count; ++record)
            keys.Add(SortCell(record));
        return keys.Ranks(rankCount);
    }
    // Cells that share a buffer (the store keeps one copy of each repeated value) get one key, made once.
    std::vector<int> groupOf(static_cast<size_t>(count));
    int groupCount = 0;
    TBufferGroups groupOfBuffer(count);
    for (int record = 0; record < count; ++record) {
        const QString& cell = SortCell(record);
        const int group = groupOfBuffer.GroupOf(cell.constData(), groupCount);
        if (group == groupCount) {
            keys.Add(cell);
            ++groupCount;
        }
        groupOf[size_t(record)] = group;
    }
    const std::vector<int> rankOfGroup = keys.Ranks(rankCount);
    for (int& group : groupOf)
        group = rankOfGroup[size_t(group)];
    return groupOf;
}

void TDirectoryListModel::ForgetRanks()
{
    FRankedColumn = -1;
    FAscendingRanks.clear();
}

void TDirectoryListModel::ForgetStatusRanks()
{
    if (FRankedColumn == colStatus)
        ForgetRanks();
}

void TDirectoryListModel::SortOrderInPlace()
{
    if (FSortColumn < 0)
        return;
    // Rows whose cells compare equal keep their order.
    if (FRankedColumn != FSortColumn || FAscendingRanks.size() != size_t(FDirectories.Count())) {
        FAscendingRanks = SortRanks(FRankCount);
        FRankedColumn = FSortColumn;
    }
    StableSortByRank(FOrder, FAscendingRanks, FRankCount, FSortOrder == Qt::DescendingOrder);
}

void TDirectoryListModel::Reload()
{
    beginResetModel();
    ForgetRanks();
    FOrder.resize(size_t(FDirectories.Count()));
    for (int record = 0; record < FDirectories.Count(); ++record)
        FOrder[size_t(record)] = record;
    FStatuses.assign(size_t(FDirectories.Count()), -1);
    FChecks.assign(size_t(FDirectories.Count()), -1);
    SortOrderInPlace();
    ApplyFilter();
    endResetModel();
}

void TDirectoryListModel::RecordAppended()
{
    // A new record shows at the end of the list, where the user looks for what was just added; the next
    // sort puts it in its place.
    const int record = FDirectories.Count() - 1;
    ForgetRanks();
    FOrder.push_back(record);
    FStatuses.resize(size_t(FDirectories.Count()), qint8(-1));
    FChecks.resize(size_t(FDirectories.Count()), qint8(-1));
    if (!PassesFilter(record))
        return;
    const int row = int(FRows.size());
    beginInsertRows({}, row, row);
    FRows.push_back(record);
    endInsertRows();
}

void TDirectoryListModel::RecordChanged(int record)
{
    ForgetRanks();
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
    ForgetRanks();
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
    if (size_t(record) < FChecks.size())
        FChecks.erase(FChecks.begin() + record);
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
    ForgetStatusRanks();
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
    ForgetStatusRanks();
    if (FStatusFilter >= 0)
        RebuildRows();
    else
        RecordChanged(record);
}

int TDirectoryListModel::StatusOfRecord(int record) const
{
    return record >= 0 && size_t(record) < FStatuses.size() ? FStatuses[size_t(record)] : -1;
}

void TDirectoryListModel::SetChecks(std::vector<qint8> checkOfRecord, QStringList checkNames)
{
    FChecks = std::move(checkOfRecord);
    FChecks.resize(size_t(FDirectories.Count()), qint8(-1));
    FCheckNames = std::move(checkNames);
    if (FRankedColumn == colChecked)
        ForgetRanks();
    if (FSortColumn == colChecked || FCheckFilter >= 0) {
        beginResetModel();
        SortOrderInPlace();
        ApplyFilter();
        endResetModel();
    } else if (!FRows.empty()) {
        emit dataChanged(index(0, colChecked), index(int(FRows.size()) - 1, colChecked));
    }
}

void TDirectoryListModel::SetRecordCheck(int record, int check)
{
    if (record < 0 || size_t(record) >= FChecks.size())
        return;
    FChecks[size_t(record)] = qint8(check);
    if (FRankedColumn == colChecked)
        ForgetRanks();
    if (FCheckFilter >= 0)
        RebuildRows();
    else
        RecordChanged(record);
}

int TDirectoryListModel::CheckOfRecord(int record) const
{
    return record >= 0 && size_t(record) < FChecks.size() ? FChecks[size_t(record)] : -1;
}

void TDirectoryListModel::SetCheckFilter(int check)
{
    if (check == FCheckFilter)
        return;
    FCheckFilter = check;
    RebuildRows();
}

bool TDirectoryListModel::PassesFilter(int record) const
{
    if (FStatusFilter >= 0 && StatusOfRecord(record) != FStatusFilter)
        return false;
    if (FCheckFilter >= 0 && CheckOfRecord(record) != FCheckFilter)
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
    if (FFilterText.isEmpty() && FStatusFilter < 0 && FCheckFilter < 0) {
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
