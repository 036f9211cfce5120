/*
 * Turns CSV text into rows and rows back into CSV text. ParseCsv drives one TCsvReader over the
 * text; ReadRow either fills a row or gives a reason and moves on, so one bad row does not stop
 * the loop. The reader's position and line number advance together, which keeps reported lines
 * right. The spreadsheet apostrophe is a separate step that neither parsing nor writing applies,
 * so it falls to the caller.
 */
#include "base/UCsv.h"

#include "base/UFiles.h"

#include <QCoreApplication>

namespace {

constexpr QChar Quote = QLatin1Char('"');
constexpr QChar Comma = QLatin1Char(',');
constexpr QChar Cr = QLatin1Char('\r');
constexpr QChar Lf = QLatin1Char('\n');

bool IsLineBreak(QChar c)
{
    return c == Cr || c == Lf;
}

// Walks the text one row at a time and keeps count of the lines it has passed.
class TCsvReader
{
public:
    // The reader keeps a view, so the text must outlive it; the fields it gives out are copies. A
    // byte order mark left in place would join the first field and hide its opening quote.
    TCsvReader(QStringView text, QChar separator, int firstLine)
        : FText(text), FSeparator(separator), FLine(firstLine)
    {
        if (FText.startsWith(QChar(0xFEFF)))
            FPos = 1;
    }

    bool AtEnd() const { return FPos >= FText.size(); }
    void SkipEmptyLines()
    {
        while (!AtEnd() && IsLineBreak(FText[FPos]))
            PassLineBreak();
    }

    // Reads the row that begins here. On a malformed row, returns false with the reason and moves to the
    // line after the one the fault was found on (after the row's first line for a quote never closed).
    bool ReadRow(TCsvRow& row, QString& reason)
    {
        row = {FLine, {}};
        const qsizetype rowStart = FPos;
        // Each pass reads one field. The end is tested only after a field is read, so "a," gives
        // two fields, the last one empty.
        for (;;) {
            QString value;
            const bool read =
                !AtEnd() && FText[FPos] == Quote ? ReadQuoted(value, reason) : ReadPlain(value, reason);
            if (!read) {
                // ReadPlain fails on a quote it has not passed, ReadQuoted only at the end of the
                // text, so AtEnd tells the two faults apart.
                if (AtEnd()) // a quote never closed swallowed the rest: start again after the row's first
                             // line
                    Restart(rowStart, row.Line);
                else
                    SkipRestOfLine();
                return false;
            }
            row.Fields.append(value);
            if (AtEnd())
                return true;
            if (FText[FPos] == FSeparator) {
                ++FPos;
                continue;
            }
            if (IsLineBreak(FText[FPos])) {
                PassLineBreak();
                return true;
            }
            // Only a quoted field gets here, as in "a"b: a plain one stops at a separator, a line
            // break or the end.
            reason = QCoreApplication::translate("UCsv", "text after a closing quote");
            SkipRestOfLine();
            return false;
        }
    }

private:
    QStringView FText;
    QChar FSeparator;
    qsizetype FPos = 0;
    int FLine = 1;

    void PassLineBreak()
    {
        if (FText[FPos] == Cr && FPos + 1 < FText.size() && FText[FPos + 1] == Lf)
            ++FPos;
        ++FPos;
        ++FLine;
    }
    void SkipRestOfLine()
    {
        while (!AtEnd() && !IsLineBreak(FText[FPos]))
            ++FPos;
        if (!AtEnd())
            PassLineBreak();
    }
    void Restart(qsizetype rowStart, int rowLine)
    {
        FPos = rowStart;
        FLine = rowLine;
        SkipRestOfLine();
    }

    bool ReadPlain(QString& value, QString& reason)
    {
        const qsizetype begin = FPos;
        while (!AtEnd() && FText[FPos] != FSeparator && !IsLineBreak(FText[FPos])) {
            if (FText[FPos] == Quote) {
                reason = QCoreApplication::translate("UCsv", "a quote inside a field that is not in quotes");
                return false;
            }
            ++FPos;
        }
        value = FText.mid(begin, FPos - begin).toString();
        return true;
    }

    // From the opening quote to the closing one; a doubled quote inside stands for one quote.
    bool ReadQuoted(QString& value, QString& reason)
    {
        ++FPos;
        while (!AtEnd()) {
            const QChar c = FText[FPos];
            if (c == Quote) {
                // For "a""b" the middle pair adds one quote and is stepped over whole; the last
                // quote has no partner, so it closes the field as a"b.
                if (FPos + 1 < FText.size() && FText[FPos + 1] == Quote) {
                    value += Quote;
                    FPos += 2;
                    continue;
                }
                ++FPos;
                return true;
            }
            // The break is kept as written, CR LF included, but counted as one line so that later
            // rows report the right number.
            if (IsLineBreak(c)) {
                const qsizetype breakStart = FPos;
                PassLineBreak();
                value += FText.mid(breakStart, FPos - breakStart);
                continue;
            }
            value += c;
            ++FPos;
        }
        reason = QCoreApplication::translate("UCsv", "a quote that is never closed");
        return false;
    }
};

// Leading apostrophes are looked through: '=1 counts like =1, while an empty text or apostrophes
// alone do not.
bool StartsLikeFormula(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('\''))
        ++i;
    if (i == text.size())
        return false;
    static const QString triggers = QStringLiteral("=+-@\t\r");
    return triggers.contains(text[i]);
}

} // namespace

TCsvTable ParseCsv(QStringView text)
{
    return ParseCsv(text, Comma);
}

TCsvTable ParseCsv(QStringView text, QChar separator, int firstLine)
{
    TCsvTable table;
    TCsvReader reader(text, separator, firstLine);
    // Empty lines are skipped before each row, so neither a blank line nor the final line break
    // yields a row with one empty field.
    for (reader.SkipEmptyLines(); !reader.AtEnd(); reader.SkipEmptyLines()) {
        TCsvRow row;
        QString reason;
        if (reader.ReadRow(row, reason))
            table.Rows.append(std::move(row));
        else
            table.Malformed.append({row.Line, reason});
    }
    return table;
}

QString CsvField(const QString& value)
{
    const bool needsQuotes =
        value.contains(Comma) || value.contains(Quote) || value.contains(Cr) || value.contains(Lf);
    if (!needsQuotes)
        return value;
    QString quoted = value;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled too: a"b
    // becomes "a""b".
    quoted.replace(Quote, QStringLiteral("\"\""));
    return Quote + quoted + Quote;
}

QString SpreadsheetCell(const QString& value)
{
    return StartsLikeFormula(value) ? QLatin1Char('\'') + value : value;
}

QString ValueFromSpreadsheetCell(const QString& cell)
{
    // Only an apostrophe that SpreadsheetCell could have added is removed: '=1 gives =1, but 'abc
    // stays whole.
    return cell.startsWith(QLatin1Char('\'')) && StartsLikeFormula(cell) ? cell.mid(1) : cell;
}

QByteArray CsvFileContent(const QList<QStringList>& rows)
{
    // With no rows the content is the byte order mark alone. A row whose single field is empty
    // becomes a blank line, which ParseCsv passes over.
    QString text = QChar(0xFEFF);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += Comma;
            text += CsvField(row[i]);
        }
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}

void WriteCsvFile(const QString& path, const QList<QStringList>& rows)
{
    WriteFileAtomically(path, CsvFileContent(rows));
}
