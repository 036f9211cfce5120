/*
 * Turns the directory list and a project's stored records into a submission report, and the report
 * into text and CSV. MakeSubmissionReport gathers everything once into plain data, with times in
 * UTC; Heading and Cells format that data later, so local time and the user's date format appear
 * only in the text. WriteSubmissionReportCsv puts both together and adds the lines used for each
 * first sending.
 */
#include "records/USubmissionReport.h"

#include "base/UCsv.h"
#include "store/UStores.h"

#include <QHash>
#include <QLocale>

QList<std::pair<QString, QString>> TSubmissionReport::Heading() const
{
    // With a filter, tr() fills %n from ListedDirectories and arg() fills %1 from the rows: 12
    // rows out of 40 read "12 of 40 listed". When the numbers agree, the count stands alone.
    QList<std::pair<QString, QString>> lines{
        {tr("Project"), Project},
        {tr("Site"), Site},
        {tr("Date of the report"), ReportTimeText(Made)},
        {tr("Directories"),
         Rows.size() == ListedDirectories
             ? QString::number(Rows.size())
             : tr("%1 of %n listed (the list's filter)", nullptr, ListedDirectories).arg(Rows.size())}};
    // Each status gets a line, also one with a count of 0, in the order of the enum's numbers.
    for (int status = 0; status < SubmissionStatusCount; ++status)
        lines.append(
            {SubmissionStatusName(TSubmissionStatus(status)), QString::number(Counts.at(size_t(status)))});
    return lines;
}

// The captions stand in the order in which Cells returns its values; a change to one needs the
// same change to the other.
QStringList TSubmissionReport::ColumnCaptions()
{
    return {tr("Directory"), tr("Address"),        tr("Category"),        tr("Status"),
            tr("Submitted"), tr("Status changed"), tr("Listing address"), tr("Note")};
}

QStringList TSubmissionReport::Cells(const TSubmissionReportRow& row)
{
    return {row.Directory,
            row.Address,
            row.Category,
            SubmissionStatusName(row.Status),
            ReportTimeText(row.Submitted),
            ReportTimeText(row.Changed),
            row.ListingURL,
            row.Note};
}

TSubmissionReport MakeSubmissionReport(const QString& project, const QString& site,
                                       const TDDirectories& directories, const QList<int>& positions,
                                       const TSubmissionRecords& records, const QDateTime& made)
{
    // One query fetches the project's records; the rows then find theirs by title and address
    // instead of asking the database once per directory.
    QHash<TSubmissionDirectory, TSubmissionRecord> recorded;
    for (TSubmissionRecord& record : records.ProjectRecords(project))
        recorded.insert(record.Directory, std::move(record));
    TSubmissionReport report;
    report.Project = project;
    report.Site = site;
    report.Made = made.toUTC();
    report.ListedDirectories = directories.Count();
    report.Rows.reserve(positions.size());
    for (const int position : positions) {
        const TDDirectory& directory = directories.Record(position);
        // A directory without a record gets a default-constructed one, so it still makes a row.
        const TSubmissionRecord record = recorded.value({directory.Title, directory.URL});
        TSubmissionReportRow row{directory.Title,   directory.URL,    directory.Category(),
                                 record.Status,     record.Submitted, record.Changed,
                                 record.ListingURL, record.Note,      record.Lines};
        // Counts cover the rows of this report, not the whole list; at() throws if a status lies
        // outside the array.
        ++report.Counts.at(size_t(row.Status));
        report.Rows.append(std::move(row));
    }
    return report;
}

QString ReportTimeText(const QDateTime& when)
{
    // Without this an unknown time would go through the locale formatting below; the early return
    // leaves the cell empty.
    if (!when.isValid())
        return {};
    const QLocale locale;
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

std::pair<QString, TReportFormat> ReportFileFor(const QString& path, TReportFormat whenNoExtension)
{
    // The path is kept as typed when its ending is known in any case: "Report.PDF" stays as it is
    // and gives Pdf.
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return {path, TReportFormat::Pdf};
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return {path, TReportFormat::Csv};
    // The extension is added, not exchanged: "report.txt" with Csv becomes "report.txt.csv".
    return {path + QLatin1String(whenNoExtension == TReportFormat::Pdf ? ".pdf" : ".csv"), whenNoExtension};
}

void WriteSubmissionReportCsv(const QString& path, const TSubmissionReport& report)
{
    QList<QStringList> rows{{TSubmissionReport::tr("Submission report")}};
    for (const auto& [label, value] : report.Heading())
        rows.append({label, SpreadsheetCell(value)});
    // A row of one empty cell, not a row without cells, separates the heading from the table.
    rows.append(QStringList{QString()});
    // The three extra captions belong to the three lines appended to each row below; both sides
    // come to 11 columns.
    rows.append(TSubmissionReport::ColumnCaptions()
                << TSubmissionReport::tr("Title used") << TSubmissionReport::tr("Description used")
                << TSubmissionReport::tr("Keywords used"));
    for (const TSubmissionReportRow& row : report.Rows) {
        QStringList cells = TSubmissionReport::Cells(row)
                            << row.Lines.Title << row.Lines.Description << row.Lines.Keywords;
        // Directory data, notes and lines pass through SpreadsheetCell like the heading's values;
        // labels and captions are the program's own text and go in unchanged.
        for (QString& cell : cells)
            cell = SpreadsheetCell(cell);
        rows.append(cells);
    }
    WriteCsvFile(path, rows);
}
