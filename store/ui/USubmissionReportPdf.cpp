/*
 * Builds a submission report as HTML, lets QTextDocument lay it out and prints it through
 * QPdfWriter into memory. Texts from the report pass through Escaped on their way into the markup.
 * The bytes are complete before the disk is touched, so WriteFileAtomically receives a finished
 * document.
 */
#include "store/ui/USubmissionReportPdf.h"

#include "base/UFiles.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

QString Escaped(const QString& text)
{
    // Escaping comes first: done after the replacement, it would turn the inserted break tags into
    // visible text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// cellTag enters the markup unescaped, so it must be a plain tag name: th for captions, td for
// values.
QString TableRow(const QStringList& cells, const char* cellTag)
{
    QString row = QStringLiteral("<tr>");
    // Tag and text go into one arg call, so a cell that itself contains %1 or %2 is not taken for
    // a placeholder.
    for (const QString& cell : cells)
        row += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(cellTag), Escaped(cell));
    return row + QStringLiteral("</tr>");
}

// Plain HTML that QTextDocument lays out: no script, no outside resource, every text escaped.
QString ReportHtml(const TSubmissionReport& report)
{
    QString html = QStringLiteral("<html><body><h2>%1</h2>")
                       .arg(Escaped(TSubmissionReport::tr("Submission report for %1").arg(report.Project)));
    const QList<std::pair<QString, QString>> heading = report.Heading();
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    // The first four lines say whose report it is; the rest are the counts, in a summary table of their own.
    for (int i = 0; i < 4 && i < heading.size(); ++i)
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(Escaped(heading.at(i).first), Escaped(heading.at(i).second));
    html += QStringLiteral("</table><h3>%1</h3>").arg(Escaped(TSubmissionReport::tr("Summary")));
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
    html += TableRow({TSubmissionReport::tr("Status"), TSubmissionReport::tr("Directories")}, "th");
    // Goes on where the loop above stopped; with four heading lines or fewer the table keeps just
    // its caption row.
    for (int i = 4; i < heading.size(); ++i)
        html += TableRow({heading.at(i).first, heading.at(i).second}, "td");
    html += QStringLiteral("</table><h3>%1</h3>").arg(Escaped(TSubmissionReport::tr("Directories")));
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">");
    html += TableRow(TSubmissionReport::ColumnCaptions(), "th");
    for (const TSubmissionReportRow& row : report.Rows)
        html += TableRow(TSubmissionReport::Cells(row), "td");
    return html + QStringLiteral("</table></body></html>");
}

} // namespace

QByteArray SubmissionReportPdf(const TSubmissionReport& report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before bytes is returned, while the buffer it writes
        // to still exists.
        QPdfWriter writer(&buffer);
        writer.setTitle(TSubmissionReport::tr("Submission report for %1").arg(report.Project));
        writer.setCreator(QStringLiteral("Quillon"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        // Dots per inch, set before printing because the layout is scaled to it: the 273 mm
        // between the side margins are about 3224 dots.
        writer.setResolution(300);
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSizeF(8);
        document.setDefaultFont(font);
        document.setHtml(ReportHtml(report));
        document.print(&writer);
    }
    return bytes;
}

void WriteSubmissionReportPdf(const QString& path, const TSubmissionReport& report)
{
    WriteFileAtomically(path, SubmissionReportPdf(report));
}
