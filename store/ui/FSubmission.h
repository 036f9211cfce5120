#pragma once

#include "records/USubmissions.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmSubmission;
}

// Asks for a directory's status and note for one project.
class TfrmSubmission : public QDialog
{
    Q_OBJECT

public:
    TfrmSubmission(const TSubmissionRecord& record, QWidget* parent = nullptr);
    ~TfrmSubmission() override;

    TSubmissionStatus Status() const;
    QString Note() const;
    QString ListingURL() const;
    TSubmissionAnswer Answer() const;

private:
    std::unique_ptr<Ui::TfrmSubmission> ui;
};

// What the record keeps besides status, note and listing: its dates, the lines its first sending carried and
// the later sendings, as the dialog shows them.
QString SubmissionHistoryText(const TSubmissionRecord& record);

// The status as the window shows it ("Not submitted", "Submitted", ...): the words of SubmissionStatusName,
// so the list, the filter, the dialog and the report say the same.
QString SubmissionStatusCaption(TSubmissionStatus status);
