#pragma once

#include "records/USubmissions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

class TDDirectories;

// One directory of a project's submission report.
struct TSubmissionReportRow
{
    QString Directory;
    QString Address;
    QString Category;
    TSubmissionStatus Status = TSubmissionStatus::NotSubmitted;
    QDateTime Submitted;
    QDateTime Changed;
    QString ListingURL;
    QString Note;
    TSubmissionLines Lines;
};

// What a client is handed: every directory of the list (or of the part of it shown) for one project, each
// with where it stands, under a heading that says whose report it is, when it was made and how many
// directories stand where.
struct TSubmissionReport
{
    Q_DECLARE_TR_FUNCTIONS(TSubmissionReport)

public:
    QString Project;
    QString Site;
    // When the report was made, in UTC.
    QDateTime Made;
    // How many directories the whole list holds; more than Rows when the report covers a filtered part.
    int ListedDirectories = 0;
    std::array<int, SubmissionStatusCount> Counts{};
    QList<TSubmissionReportRow> Rows;

    // The heading's lines as label and value: project, site, date, the directories covered, a count per
    // status.
    QList<std::pair<QString, QString>> Heading() const;
    // The column captions and a row's cells as the report shows them (dates in local time and format).
    static QStringList ColumnCaptions();
    static QStringList Cells(const TSubmissionReportRow& row);
};

// The report of the project over the directories at these store positions, in that order.
TSubmissionReport MakeSubmissionReport(const QString& project, const QString& site,
                                       const TDDirectories& directories, const QList<int>& positions,
                                       const TSubmissionRecords& records, const QDateTime& made);

// A time as the user reads it: local time, in the user's short date and time format; empty when unknown.
QString ReportTimeText(const QDateTime& when);

enum class TReportFormat
{
    Csv,
    Pdf
};
// The file's format by its extension; a name without either extension gets the given format's.
std::pair<QString, TReportFormat> ReportFileFor(const QString& path, TReportFormat whenNoExtension);

// Writes the report as CSV (the heading's lines, an empty line, then the table with the lines each first
// sending carried). Throws EFileError when the file cannot be written.
void WriteSubmissionReportCsv(const QString& path, const TSubmissionReport& report);
