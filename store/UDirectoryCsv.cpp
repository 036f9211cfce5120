#include "store/UDirectoryCsv.h"

#include "base/UCsv.h"
#include "base/UErrors.h"
#include "base/UFiles.h"
#include "base/UText.h"
#include "store/UStores.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <array>

namespace {

struct TCsvColumn
{
    const char* Name;
    TDirectoryField Field;
};

// The columns in export order; Title and URL come first and are the required ones.
constexpr std::array<TCsvColumn, 6> Columns = {{
    {"Title", TitleField},
    {"URL", AddressField},
    {"Category", CategoryField},
    {"Type", TypeField},
    {"PR", PageRankField},
    {"Alexa", AlexaField},
}};
constexpr size_t TitleColumn = 0;
constexpr size_t URLColumn = 1;

using TColumnPositions = std::array<qsizetype, Columns.size()>;

// Where each known column stands in the header row, or -1; the first of two equal names wins.
TColumnPositions FindColumns(const QStringList& header)
{
    TColumnPositions positions;
    positions.fill(-1);
    for (size_t c = 0; c < Columns.size(); ++c)
        for (qsizetype i = 0; i < header.size() && positions[c] < 0; ++i)
            if (TrimControl(header[i]).compare(QLatin1String(Columns[c].Name), Qt::CaseInsensitive) == 0)
                positions[c] = i;
    return positions;
}

// A title folded as the list's lookup compares titles: letter case does not count.
QString TitleKey(const QString& title)
{
    QString folded;
    folded.reserve(title.size());
    for (const char32_t c : title.toUcs4())
        folded += QChar::fromUcs4(QChar::toCaseFolded(c));
    return folded;
}

bool SpansLines(const QString& value)
{
    return value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
}

bool OnlyBlanks(const QStringList& fields)
{
    return std::all_of(fields.cbegin(), fields.cend(), [](const QString& f) { return IsBlankLine(f); });
}

// Reads the rows of one file into the list, keeping what it skipped and refused.
class TDirectoryImporter
{
public:
    TDirectoryImporter(TDDirectories& directories, const QStringList& header)
        : FDirectories(directories), FColumns(FindColumns(header)), FHeaderSize(header.size())
    {
        for (int i = 0; i < directories.Count(); ++i)
            FExisting.insert(TitleKey(directories.Record(i).Title));
    }

    bool HasRequiredColumns() const { return FColumns[TitleColumn] >= 0 && FColumns[URLColumn] >= 0; }

    void Malformed(int line, const QString& reason)
    {
        FResult.Refused.append(
            {line,
             {},
             QCoreApplication::translate("UDirectoryCsv", "The row is malformed: %1.").arg(reason)});
    }

    void Row(const TCsvRow& row)
    {
        if (OnlyBlanks(row.Fields))
            return;
        auto directory = std::make_unique<TDDirectory>();
        for (size_t c = 0; c < Columns.size(); ++c)
            directory->SetFileField(Columns[c].Field, Value(row, FColumns[c]));
        const QString refusal = Refusal(row, *directory);
        if (!refusal.isEmpty()) {
            FResult.Refused.append({row.Line, directory->Title, refusal});
            return;
        }
        directory->URL = WebAddress(directory->URL);
        for (const TCsvColumn& column : Columns)
            directory->SetFileField(column.Field, FieldForLine(directory->FileField(column.Field)));
        Add(row.Line, std::move(directory));
    }

    TDirectoryImport Result()
    {
        const auto byLine = [](const TCsvImportIssue& a, const TCsvImportIssue& b) {
            return a.Line < b.Line;
        };
        std::stable_sort(FResult.Refused.begin(), FResult.Refused.end(), byLine);
        return FResult;
    }

private:
    TDDirectories& FDirectories;
    TColumnPositions FColumns;
    qsizetype FHeaderSize;
    QSet<QString> FExisting;
    QHash<QString, int> FFromFile; // title key -> line
    TDirectoryImport FResult;

    static QString Value(const TCsvRow& row, qsizetype position)
    {
        return position >= 0 && position < row.Fields.size()
                   ? TrimControl(ValueFromSpreadsheetCell(row.Fields[position]))
                   : QString();
    }

    QString Refusal(const TCsvRow& row, const TDDirectory& directory) const
    {
        if (!OnlyBlanks(row.Fields.mid(FHeaderSize)))
            return QCoreApplication::translate(
                "UDirectoryCsv", "It has more values than the header has columns (a comma outside quotes?).");
        if (directory.Title.isEmpty())
            return QCoreApplication::translate("UDirectoryCsv", "It has no title.");
        if (directory.URL.isEmpty())
            return QCoreApplication::translate("UDirectoryCsv", "It has no address.");
        if (SpansLines(directory.Title))
            return QCoreApplication::translate("UDirectoryCsv", "Its title spans more than one line.");
        if (SpansLines(directory.URL) || WebAddress(directory.URL).isEmpty())
            return QCoreApplication::translate("UDirectoryCsv",
                                               "\"%1\" is not a web address (http or https).")
                .arg(directory.URL);
        return {};
    }

    void Add(int line, std::unique_ptr<TDDirectory> directory)
    {
        const QString key = TitleKey(directory->Title);
        if (FExisting.contains(key)) {
            FResult.Skipped.append(
                {line, directory->Title,
                 QCoreApplication::translate("UDirectoryCsv", "The list has this title already.")});
            return;
        }
        if (const auto earlier = FFromFile.constFind(key); earlier != FFromFile.cend()) {
            FResult.Skipped.append({line, directory->Title,
                                    QCoreApplication::translate("UDirectoryCsv", "The title repeats line %1.")
                                        .arg(earlier.value())});
            return;
        }
        FFromFile.insert(key, line);
        FDirectories.Add(std::move(directory));
        ++FResult.Added;
    }
};

} // namespace

QStringList DirectoryCsvHeader()
{
    QStringList header;
    for (const TCsvColumn& column : Columns)
        header.append(QLatin1String(column.Name));
    return header;
}

QString WebAddress(const QString& text)
{
    // "www.example.com:8080/x" names a port, not a scheme: a scheme's colon is not followed by a digit.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9])"));
    QString address = TrimControl(text);
    if (address.startsWith(QLatin1String("//")))
        address.prepend(QLatin1String("http:"));
    else if (!scheme.match(address).hasMatch())
        address.prepend(QLatin1String("http://"));
    const QUrl url(address, QUrl::TolerantMode);
    const QString name = url.scheme().toLower();
    if (!url.isValid() || (name != QLatin1String("http") && name != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return address;
}

TDirectoryImport ImportDirectoriesFromCsvText(const QString& text, TDDirectories& directories)
{
    const TCsvTable table = ParseCsv(text);
    const bool headerReadable =
        !table.Rows.isEmpty() &&
        (table.Malformed.isEmpty() || table.Rows.first().Line < table.Malformed.first().Line);
    if (!headerReadable)
        throw EFileError(QCoreApplication::translate(
            "UDirectoryCsv", "The file has no readable header row naming the columns Title and URL."));
    TDirectoryImporter importer(directories, table.Rows.first().Fields);
    if (!importer.HasRequiredColumns())
        throw EFileError(
            QCoreApplication::translate(
                "UDirectoryCsv", "The header row must name the columns Title and URL (it reads \"%1\").")
                .arg(table.Rows.first().Fields.join(QLatin1String(", "))));
    for (const TCsvProblem& problem : table.Malformed)
        importer.Malformed(problem.Line, problem.Reason);
    for (qsizetype i = 1; i < table.Rows.size(); ++i)
        importer.Row(table.Rows[i]);
    return importer.Result();
}

TDirectoryImport ImportDirectoriesFromCsv(const QString& path, TDDirectories& directories)
{
    return ImportDirectoriesFromCsvText(ReadText(path), directories);
}

void ExportDirectoriesToCsv(const QString& path, const TDDirectories& directories)
{
    QList<QStringList> rows{DirectoryCsvHeader()};
    rows.reserve(directories.Count() + 1);
    for (int i = 0; i < directories.Count(); ++i) {
        QStringList row;
        for (const TCsvColumn& column : Columns)
            row.append(SpreadsheetCell(directories.Record(i).FileField(column.Field)));
        rows.append(row);
    }
    WriteCsvFile(path, rows);
}
