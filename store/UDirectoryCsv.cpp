/*
 * Writes the directory list as CSV and brings typed or listed addresses into http or https form.
 * The Columns table drives both the header and the cells of each row, so a change to it moves the
 * two together.
 */
#include "store/UDirectoryCsv.h"

#include "base/UCsv.h"
#include "base/UFiles.h"
#include "base/UText.h"
#include "store/UStores.h"

#include <QRegularExpression>
#include <QUrl>
#include <array>

namespace {

struct TCsvColumn
{
    const char* Name;
    TDirectoryField Field;
};

// The columns in export order.
constexpr std::array<TCsvColumn, 6> Columns = {{
    {"Title", TitleField},
    {"URL", AddressField},
    {"Category", CategoryField},
    {"Type", TypeField},
    {"PR", PageRankField},
    {"Alexa", AlexaField},
}};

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
    // The text itself goes back, not QUrl's rewritten form, so the address stays as the user wrote
    // it.
    return address;
}

void ExportDirectoriesToCsv(const QString& path, const TDDirectories& directories)
{
    QList<QStringList> rows{DirectoryCsvHeader()};
    rows.reserve(directories.Count() + 1);
    for (int i = 0; i < directories.Count(); ++i) {
        QStringList row;
        // SpreadsheetCell is applied to data cells alone; the list import passes cells through
        // ValueFromSpreadsheetCell when it reads them.
        for (const TCsvColumn& column : Columns)
            row.append(SpreadsheetCell(directories.Record(i).FileField(column.Field)));
        rows.append(row);
    }
    WriteCsvFile(path, rows);
}
