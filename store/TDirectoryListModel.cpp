/*
 * Presents the directory store as a table that can be sorted, filtered and marked with a status
 * and a check result per record, while the store keeps its own order. FOrder holds the record
 * numbers in sort order and FRows the part of them that passes the filters; a view's row is a
 * position in FRows. Sorting turns a column's cells into integer ranks, keeps those for the next
 * sort, orders FOrder by them and lets ApplyFilter derive FRows again. FStatuses and FChecks are
 * indexed by record number, so adding or removing a record has to keep them in step with FOrder
 * and FRows.
 */
#include "store/TDirectoryListModel.h"

#include "store/USortStyles.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// Indexed by column number, so the order here must follow the column constants. The macro only
// marks the texts for translation; headerData translates them when asked, in the context named
// here.
constexpr std::array<const char*, TDirectoryListModel::ColumnCount> ColumnCaptions = {
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Website Directory"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Category"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Type"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "PR"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Alexa"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Status"),
    QT_TRANSLATE_NOOP("TDirectoryListModel", "Checked"),
};

// The sort keys of a column's distinct cells, one group each: numbers as numbers, texts as they are or, where
// the column ignores letter case, folded. Each key is worked out once, however many rows share the cell, and
// the texts lie one after another in one block, so comparing them reads that block instead of cells spread
// over the whole heap.
class TGroupKeys
{
public:
    explicit TGroupKeys(TSortStyle style) : FStyle(style) {}

    void Reserve(int groups)
    {
        FSpans.reserve(size_t(groups));
        // Only a guess at the space needed, 24 code units a cell; longer texts make the block
        // grow.
        FUnits.reserve(size_t(groups) * 24);
    }

    // Adds the next group's cell.
    void Add(const QString& cell)
    {
        // Groups are numbered in the order they are added, so the caller's own group numbers must
        // count up from 0 in the same order.
        const int group = int(FSpans.size());
        if (FStyle == TSortStyle::Numeric) {
            if (const std::optional<double> number = CellNumber(cell)) {
                FNumbers.push_back({*number, group});
                // An empty span keeps FSpans indexed by group number even though a number has no
                // text.
                FSpans.push_back({0, 0});
                return;
            }
        }
        // In a numeric column a cell that gives no number ends up here too and is ranked as a
        // text.
        FTextGroups.push_back(group);
        // Viewed, not copied: a copy of the cell would write its reference count, in every record.
        QString folded;
        const QStringView text = FStyle == TSortStyle::TextNoCase ? (folded = cell.toCaseFolded()) : cell;
        // The offset is taken before the text is appended. Offsets, unlike pointers, stay right
        // when FUnits moves to a bigger block.
        FSpans.push_back({qsizetype(FUnits.size()), text.size()});
        FUnits.insert(FUnits.end(), text.utf16(), text.utf16() + text.size());
    }

    // Every group's rank in ascending order (numbers first, in numeric order, then texts); equal keys
    // share a rank.
    std::vector<int> Ranks()
    {
        std::sort(FNumbers.begin(), FNumbers.end());
        SortTexts();
        std::vector<int> rankOfGroup(FSpans.size());
        // One counter runs through both loops, which puts every text after every number. With
        // numbers 10, 9 and 9 in groups 0, 1 and 3 and a text in group 2, the ranks by group are
        // 1, 0, 2, 0.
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
        return rankOfGroup;
    }

private:
    QStringView Text(int group) const
    {
        const TSpan& span = FSpans[size_t(group)];
        return QStringView(FUnits.data() + span.Offset, span.Length);
    }

    // Code unit by code unit; a text that is the beginning of another comes first.
    static bool Less(QStringView a, QStringView b)
    {
        return std::u16string_view(a.utf16(), size_t(a.size())) <
               std::u16string_view(b.utf16(), size_t(b.size()));
    }

    void SortTexts()
    {
        // Sorting brings equal texts next to each other, so comparing each one with its neighbour
        // is enough to find where a new rank begins.
        std::stable_sort(FTextGroups.begin(), FTextGroups.end(),
                         [this](int a, int b) { return Less(Text(a), Text(b)); });
        FSameAsPrevious.assign(FTextGroups.size(), false);
        for (size_t i = 1; i < FTextGroups.size(); ++i)
            FSameAsPrevious[i] = Text(FTextGroups[i - 1]) == Text(FTextGroups[i]);
    }

    TSortStyle FStyle;
    // The key and its group; pairs compare by the key first, so equal numbers lie side by side
    // after sorting.
    std::vector<std::pair<double, int>> FNumbers;
    // Group numbers of the text cells, in the order added until SortTexts puts them in text order.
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

// The positions in order sorted by rank (reversed: highest rank first), equal ranks in the order they had.
void StableSortByRank(std::vector<int>& order, const std::vector<int>& ascendingRank, bool reversed)
{
    // Descending swaps the comparison instead of reversing the result, so ties keep their order
    // both ways. With order 0, 1, 2 and ranks 1, 0, 1, ascending gives 1, 0, 2 and descending 0,
    // 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int rankA = ascendingRank[size_t(a)];
        const int rankB = ascendingRank[size_t(b)];
        return reversed ? rankB < rankA : rankA < rankB;
    });
}

// Shortens a cell for display only; sorting and filtering read the full text. A cut text ends in
// an ellipsis, which comes on top of the maximum length.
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
    // A table has no child rows, so a valid parent must answer 0.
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
    if (role == Qt::ToolTipRole) {
        if (index.column() == colTitle)
            return Shown(FDirectories.Record(record).URL);
        // The detail is asked for only when a callback is set and the record has a check result;
        // -1 means it has none.
        if (index.column() == colChecked && FCheckDetail && CheckOfRecord(record) >= 0)
            return FCheckDetail(record);
        return {};
    }
    return CellText(record, index.column());
}

QVariant TDirectoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    // Answered before the sort mark is added, so assistive tools get the plain caption.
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

// Turns a record's status or check number into its name. A number of -1, or one past the end of
// the names, gives an empty text. The result is a reference, so the empty text is static, and
// SortRanks can recognise records with the same name by their shared buffer.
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
        return directory.Category();
    case colType:
        return directory.Type();
    case colPageRank:
        return directory.PageRank();
    case colAlexa:
        return directory.AlexaRank();
    default:
        break;
    }
    static const QString none;
    return none;
}

// Sorts on top of the present order, so sorting by title and then by category leaves the titles in
// order within each category. A column out of range, such as -1, changes nothing.
void TDirectoryListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> recordsBefore;
    recordsBefore.reserve(size_t(before.size()));
    // Rows are about to move but record numbers are not, so selections and other persistent
    // indexes are remembered by record and looked up again afterwards.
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
    // All headers are announced, because the sort mark leaves one column and appears in another.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// The full cell, not the shortened one, so long texts that differ only past the display limit
// still sort apart.
const QString& TDirectoryListModel::SortCell(int record) const
{
    if (FSortColumn != colStatus && FSortColumn != colChecked)
        return Field(FDirectories.Record(record), FSortColumn);
    return MarkCell(record, FSortColumn);
}

// Returns one ascending rank per record for FSortColumn, which must be a real column. Status and
// check marks are ranked by their names, ignoring letter case, not by their numbers.
std::vector<int> TDirectoryListModel::SortRanks() const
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
        return keys.Ranks();
    }
    // Cells that share a buffer (the store keeps one copy of each repeated value) get one key, made once.
    std::vector<int> groupOf(static_cast<size_t>(count));
    int groupCount = 0;
    // Keyed by the address of the text, which holds only while the store stays unchanged during
    // this loop. Equal texts in different buffers become separate groups here, but Ranks gives
    // them the same rank.
    QHash<const QChar*, int> groupOfBuffer;
    for (int record = 0; record < count; ++record) {
        const QString& cell = SortCell(record);
        const auto known = groupOfBuffer.constFind(cell.constData());
        const int group = known == groupOfBuffer.cend() ? groupCount : *known;
        // Known groups are all below groupCount, so equality means a buffer not seen before.
        if (group == groupCount) {
            groupOfBuffer.insert(cell.constData(), group);
            keys.Add(cell);
            ++groupCount;
        }
        groupOf[size_t(record)] = group;
    }
    const std::vector<int> rankOfGroup = keys.Ranks();
    // Replaces each group number by its rank in place: groups 0, 1, 0 with group ranks 1, 0 become
    // 1, 0, 1.
    for (int& group : groupOf)
        group = rankOfGroup[size_t(group)];
    return groupOf;
}

// Needed whenever cells or record numbers change, since the kept ranks are indexed by record.
// SortOrderInPlace returns early for a negative sort column, so -1 can't pass for a column whose
// ranks are ready.
void TDirectoryListModel::ForgetRanks()
{
    FRankedColumn = -1;
    FAscendingRanks.clear();
}

// Ranks of other columns don't depend on the statuses and can stay.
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
        // Ranks are kept ascending whatever the direction, so turning the same column round needs
        // only the sort below.
        FAscendingRanks = SortRanks();
        FRankedColumn = FSortColumn;
    }
    StableSortByRank(FOrder, FAscendingRanks, FSortOrder == Qt::DescendingOrder);
}

// Starts again from the store's order and sorts it by the current column. Statuses and checks all
// go back to -1, so they have to be set again after this.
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

// Call this after the store has added exactly one record at its end.
void TDirectoryListModel::RecordAppended()
{
    // A new record shows at the end of the list, where the user looks for what was just added; the next
    // sort puts it in its place.
    const int record = FDirectories.Count() - 1;
    ForgetRanks();
    FOrder.push_back(record);
    FStatuses.resize(size_t(FDirectories.Count()), qint8(-1));
    FChecks.resize(size_t(FDirectories.Count()), qint8(-1));
    // A hidden record is already in FOrder and appears once the filter lets it through. Its marks
    // are still -1, so an active status or check filter always hides it at first.
    if (!PassesFilter(record))
        return;
    const int row = int(FRows.size());
    beginInsertRows({}, row, row);
    FRows.push_back(record);
    endInsertRows();
}

// Repaints the row where it stands: it is neither moved nor filtered again until the next sort or
// filter change.
void TDirectoryListModel::RecordChanged(int record)
{
    ForgetRanks();
    const int row = RowOf(record);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Deletes the record from the store as well as from the model. The row is looked up and announced
// first, while the old numbering still holds; a record the filter hides is deleted without row
// signals.
void TDirectoryListModel::RemoveRecord(int record)
{
    if (record < 0 || record >= FDirectories.Count())
        return;
    const int row = RowOf(record);
    if (row >= 0)
        beginRemoveRows({}, row, row);
    ForgetRanks();
    FDirectories.Delete(record);
    // Later records move down by one in the store, so their numbers must follow. Removing record 1
    // from 3, 0, 2, 1 leaves 2, 0, 1.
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

// Searches the rows one by one. Gives -1 for a record the filter hides, which sort turns into an
// invalid index.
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
    // No sorting is needed, since FOrder keeps hidden records in their sorted places too.
    RebuildRows();
}

// A negative status turns this filter off.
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
    // A list that is too short is filled up with -1, no status, and one that is too long is cut,
    // so there is one entry per record.
    FStatuses.resize(size_t(FDirectories.Count()), qint8(-1));
    FStatusNames = std::move(statusNames);
    ForgetStatusRanks();
    // New statuses can move rows or change which ones show only when the list is sorted or
    // filtered by them; then the model is reset. Otherwise repainting the column is enough and
    // views keep their selection.
    if (FSortColumn == colStatus || FStatusFilter >= 0) {
        beginResetModel();
        SortOrderInPlace();
        ApplyFilter();
        endResetModel();
    } else if (!FRows.empty()) {
        emit dataChanged(index(0, colStatus), index(int(FRows.size()) - 1, colStatus));
    }
}

// Changes one mark without sorting again, so the row keeps its place even in a list sorted by
// status. With a status filter on, the rows are rebuilt because the record may appear or vanish.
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

// Works as SetStatuses does, for the check column: the list is fitted to the record count, and the
// model is reset only when sorting or filtering depends on the checks.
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
    // Only a check filter can make the row appear or vanish here; otherwise the row is just
    // repainted.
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

// The filters that are set must all agree, while the text may be found in the title, the address
// or the category, ignoring letter case. The number comparisons come first and spare the text
// search.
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
           directory.Category().contains(FFilterText, Qt::CaseInsensitive);
}

// Sends no signals itself, so callers must wrap it in a model reset or a layout change. Rows come
// out in FOrder's order, so FOrder must be sorted before this runs.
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

// For changes that affect which records show but not their order. The reset makes views drop their
// selection and current row.
void TDirectoryListModel::RebuildRows()
{
    beginResetModel();
    ApplyFilter();
    endResetModel();
}
