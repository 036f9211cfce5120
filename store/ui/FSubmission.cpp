/*
 * Shows one submission record's status and note and lets the user change them. The constructor
 * copies the record into the controls and the dialog writes nothing back: after acceptance the
 * caller reads Status and Note and stores them itself. The status box holds the statuses in enum
 * order, so an entry's index is the status value.
 */
#include "store/ui/FSubmission.h"

#include "ui_FSubmission.h"

#include <QCoreApplication>
#include <QPushButton>

QString SubmissionStatusCaption(TSubmissionStatus status)
{
    switch (status) {
    case TSubmissionStatus::NotSubmitted:
        return QCoreApplication::translate("TfrmSubmission", "Not submitted");
    case TSubmissionStatus::Submitted:
        return QCoreApplication::translate("TfrmSubmission", "Submitted");
    case TSubmissionStatus::Approved:
        return QCoreApplication::translate("TfrmSubmission", "Approved");
    case TSubmissionStatus::Rejected:
        return QCoreApplication::translate("TfrmSubmission", "Rejected");
    case TSubmissionStatus::Skipped:
        return QCoreApplication::translate("TfrmSubmission", "Skipped");
    }
    // Reached for a value outside the enum, which gets an empty caption.
    return {};
}

TfrmSubmission::TfrmSubmission(const TSubmissionRecord& record, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSubmission>())
{
    ui->setupUi(this);
    ui->lblDirectory->setText(tr("%1 for %2").arg(record.Directory.Title, record.Project));
    for (int status = 0; status < SubmissionStatusCount; ++status)
        ui->cbxStatus->addItem(SubmissionStatusCaption(TSubmissionStatus(status)));
    ui->cbxStatus->setCurrentIndex(int(record.Status));
    ui->memNote->setPlainText(record.Note);
    ui->btnsSubmission->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    ui->btnsSubmission->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(ui->btnsSubmission, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->btnsSubmission, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Defined here because the header only declares Ui::TfrmSubmission, and the unique_ptr needs the
// complete type to delete it.
TfrmSubmission::~TfrmSubmission() = default;

TSubmissionStatus TfrmSubmission::Status() const
{
    // A box without a selection reports index -1; the lower bound turns that into status 0.
    return TSubmissionStatus(std::max(0, ui->cbxStatus->currentIndex()));
}

QString TfrmSubmission::Note() const
{
    return ui->memNote->toPlainText();
}
