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
// A cell of a numeric column as a number: empty counts as 0; text that is no finite number has none.
std::optional<double> CellNumber(const QString& cell);
// Numeric order of two cells given with their numbers (CellNumber): numbers first, in numeric order, then
// the cells that are no number, in text order. A total order, so a descending sort is its exact reverse.
int CompareNumericCells(std::optional<double> leftNumber, const QString& left,
                        std::optional<double> rightNumber, const QString& right);
