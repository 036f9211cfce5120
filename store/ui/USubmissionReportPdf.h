#pragma once

#include "records/USubmissionReport.h"

#include <QByteArray>
#include <QString>

// The report as a printable document: its heading, a summary table of the counts per status, then one row
// per directory, on A4 pages across.
QByteArray SubmissionReportPdf(const TSubmissionReport& report);
// Writes it through the safe save. Throws EFileError when the file cannot be written.
void WriteSubmissionReportPdf(const QString& path, const TSubmissionReport& report);
