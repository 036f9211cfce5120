#pragma once

#include <QString>

// How a column of the directory list compares its cells when the user sorts by it.
enum class TSortStyle { Text, TextNoCase, Numeric };

// The comparison style of a column, named by its sub-item index (the caption column is -1).
TSortStyle SortStyleOfColumn(int subItemIndex);
// Three-way comparison of two cells in a style: negative, zero or positive.
int CompareCells(TSortStyle style, const QString& left, const QString& right);
