#include "store/USortStyles.h"

#include <algorithm>
#include <array>
#include <cmath>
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
    // Ranks are mostly plain digits: read those directly (exact up to 15 digits), the rest as C numbers.
    if (cell.size() <= 15 &&
        std::all_of(cell.cbegin(), cell.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; })) {
        double value = 0;
        for (const QChar c : cell)
            value = value * 10 + (c.unicode() - '0');
        return value;
    }
    bool ok = false;
    const double value = cell.toDouble(&ok);
    // "nan" and "inf" read as numbers, but have no place among the ranks.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

int CompareNumericCells(std::optional<double> leftNumber, const QString& left,
                        std::optional<double> rightNumber, const QString& right)
{
    if (leftNumber && rightNumber)
        return *leftNumber < *rightNumber ? -1 : (*leftNumber > *rightNumber ? 1 : 0);
    if (leftNumber || rightNumber)
        return leftNumber ? -1 : 1;
    const int noCase = left.compare(right, Qt::CaseInsensitive);
    return noCase != 0 ? noCase : left.compare(right, Qt::CaseSensitive);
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
        return CompareNumericCells(CellNumber(left), left, CellNumber(right), right);
    }
    return 0;
}
