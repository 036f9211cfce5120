/*
 * Shows one directory's submission record for one project and lets the user change its status,
 * note and listing address. The constructor copies the record into the controls and nothing here
 * writes it back: after exec() accepts, the caller takes Answer() and stores it.
 * SubmissionHistoryText supplies the part that is shown for reading.
 */
#include "store/ui/FSubmission.h"

#include "records/USubmissionReport.h"
#include "ui_FSubmission.h"

#include <QCoreApplication>
#include <QPushButton>

QString SubmissionStatusCaption(TSubmissionStatus status)
{
    return SubmissionStatusName(status);
}

TfrmSubmission::TfrmSubmission(const TSubmissionRecord& record, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSubmission>())
{
    ui->setupUi(this);
    ui->lblDirectory->setText(tr("%1 for %2").arg(record.Directory.Title, record.Project));
    // The entries go in by status number, so an entry's index is the status itself.
    // setCurrentIndex below and Status() both rely on that.
    for (int status = 0; status < SubmissionStatusCount; ++status)
        ui->cbxStatus->addItem(SubmissionStatusCaption(TSubmissionStatus(status)));
    ui->cbxStatus->setCurrentIndex(int(record.Status));
    ui->memNote->setPlainText(record.Note);
    ui->edtListingURL->setText(record.ListingURL);
    const QString history = SubmissionHistoryText(record);
    ui->lblHistory->setText(history);
    ui->lblHistory->setVisible(!history.isEmpty());
    ui->btnsSubmission->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    ui->btnsSubmission->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(ui->btnsSubmission, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->btnsSubmission, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmSubmission::~TfrmSubmission() = default;

TSubmissionStatus TfrmSubmission::Status() const
{
    // An empty choice has index -1, which becomes 0, the first status, and not a value outside the
    // enumeration.
    return TSubmissionStatus(std::max(0, ui->cbxStatus->currentIndex()));
}

QString TfrmSubmission::Note() const
{
    return ui->memNote->toPlainText();
}

QString TfrmSubmission::ListingURL() const
{
    // Blanks around a pasted address are dropped; Note() returns its text as typed.
    return ui->edtListingURL->text().trimmed();
}

TSubmissionAnswer TfrmSubmission::Answer() const
{
    return {Status(), Note(), ListingURL()};
}

QString SubmissionHistoryText(const TSubmissionRecord& record)
{
    QStringList lines;
    if (record.Submitted.isValid())
        lines << TfrmSubmission::tr("Submitted: %1").arg(ReportTimeText(record.Submitted));
    if (record.Changed.isValid())
        lines << TfrmSubmission::tr("Status changed: %1").arg(ReportTimeText(record.Changed));
    if (!record.Lines.Title.isEmpty())
        lines << TfrmSubmission::tr("Title used: %1").arg(record.Lines.Title);
    if (!record.Lines.Description.isEmpty())
        lines << TfrmSubmission::tr("Description used: %1").arg(record.Lines.Description);
    if (!record.Lines.Keywords.isEmpty())
        lines << TfrmSubmission::tr("Keywords used: %1").arg(record.Lines.Keywords);
    // Starts at index 1 because the first sending is already told by the lines above. One sending
    // adds no line; three give the times of the second and third, joined by a comma.
    if (record.Sendings.size() > 1) {
        QStringList later;
        for (qsizetype i = 1; i < record.Sendings.size(); ++i)
            later << ReportTimeText(record.Sendings.at(i).Sent);
        lines << TfrmSubmission::tr("Sent again: %1").arg(later.join(QStringLiteral(", ")));
    }
    // With nothing to tell, the result is an empty string, and the dialog hides the label on it.
    return lines.join(QLatin1Char('\n'));
}
