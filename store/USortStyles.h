#pragma once

#include <QString>
#include <optional>

// How a column of the directory list compares its cells when the user sorts by it.
enum class TSortStyle
{
    Text,
    TextNoCase,
    Numeric
};

// The comparison style of a column, named by its sub-item index (the caption column is -1).
TSortStyle SortStyleOfColumn(int subItemIndex);
// Three-way comparison of two cells in a style: negative, zero or positive.
int CompareCells(TSortStyle style, const QString& left, const QString& right);
// A cell of a numeric column as a number: empty counts as 0, text that is no number has none.
std::optional<double> CellNumber(const QString& cell);
// Numeric order of two cells; a pair in which either is no number compares as equal.
int CompareCellNumbers(std::optional<double> left, std::optional<double> right);
