#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Comma-separated values as RFC 4180 writes them: fields in double quotes may hold commas, line breaks and
// doubled quotes; rows end at CR LF, LF or a lone CR.

struct TCsvRow
{
    int Line = 0; // the line the row begins on, counting from 1
    QStringList Fields;
};

struct TCsvProblem
{
    int Line = 0; // the line the malformed row begins on
    QString Reason;
};

struct TCsvTable
{
    QList<TCsvRow> Rows;
    QList<TCsvProblem> Malformed;
};

// Reads every row of the text; a leading byte order mark and empty lines are passed over. A malformed row
// (a quote that is never closed, a quote inside an unquoted field, text after a closing quote) is reported
// and reading goes on with the next line, so one bad row costs only itself.
TCsvTable ParseCsv(QStringView text);
// The same with another separator (a tab, a semicolon), for text that begins on the given line of its file.
TCsvTable ParseCsv(QStringView text, QChar separator, int firstLine = 1);

// The value as a field: in quotes, with its quotes doubled, when it holds a comma, a quote or a line break.
QString CsvField(const QString& value);
// A spreadsheet takes a cell that begins with =, +, -, @, a tab or a CR for a formula; such a value gets a
// leading apostrophe, which spreadsheets hide. A value of apostrophes before such a character gets one more,
// so ValueFromSpreadsheetCell gives back exactly what was written.
QString SpreadsheetCell(const QString& value);
QString ValueFromSpreadsheetCell(const QString& cell);

// A CSV file: UTF-8 with a byte order mark (so spreadsheets do not guess another encoding), rows ended by
// CR LF. Written through the safe-save routine; throws EFileError when the file cannot be written.
QByteArray CsvFileContent(const QList<QStringList>& rows);
void WriteCsvFile(const QString& path, const QList<QStringList>& rows);
