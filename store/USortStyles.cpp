#include "store/USortStyles.h"

#include <array>
#include <optional>

namespace {

struct TColumnStyle
{
    int SubItemIndex;
    TSortStyle Style;
};

// "Website Directory" keeps the list's default, case-sensitive text order.
constexpr std::array<TColumnStyle, 5> ColumnStyles = {{
    {-1, TSortStyle::Text},      // "Website Directory"
    {0, TSortStyle::TextNoCase}, // "Category"
    {1, TSortStyle::TextNoCase}, // "Type"
    {2, TSortStyle::Numeric},    // "PR"
    {3, TSortStyle::Numeric},    // "Alexa"
}};

} // namespace

std::optional<double> CellNumber(const QString& cell)
{
    if (cell.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = cell.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

int CompareCellNumbers(std::optional<double> left, std::optional<double> right)
{
    if (!left || !right)
        return 0;
    return *left < *right ? -1 : (*left > *right ? 1 : 0);
}

TSortStyle SortStyleOfColumn(int subItemIndex)
{
    for (const TColumnStyle& column : ColumnStyles)
        if (column.SubItemIndex == subItemIndex)
            return column.Style;
    return TSortStyle::Text;
}

int CompareCells(TSortStyle style, const QString& left, const QString& right)
{
    switch (style) {
    case TSortStyle::Text:
        return left.compare(right, Qt::CaseSensitive);
    case TSortStyle::TextNoCase:
        return left.compare(right, Qt::CaseInsensitive);
    case TSortStyle::Numeric:
        return CompareCellNumbers(CellNumber(left), CellNumber(right));
    }
    return 0;
}
