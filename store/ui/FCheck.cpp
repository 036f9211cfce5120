#include "store/ui/FCheck.h"

#include "store/UStores.h"

#include "ui_FCheck.h"

#include <QLocale>
#include <numeric>

TfrmCheck::TfrmCheck(const TDDirectories& directories, std::vector<int> listed, int selected,
                     const TSiteCheckLimits& limits, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmCheck>()), FDirectories(directories),
      FListed(std::move(listed)), FSelected(selected), FLimits(limits)
{
    ui->setupUi(this);
    const int all = FDirectories.Count();
    ui->rbAll->setText(tr("&All %n directories", nullptr, all));
    ui->rbAll->setAccessibleName(tr("All %n directories", nullptr, all));
    const bool filtered = int(FListed.size()) != all;
    ui->rbFiltered->setText(tr("The %n the &filter shows", nullptr, int(FListed.size())));
    ui->rbFiltered->setAccessibleName(tr("The %n the filter shows", nullptr, int(FListed.size())));
    ui->rbFiltered->setEnabled(filtered && !FListed.empty());
    ui->rbSelected->setEnabled(FSelected >= 0);
    if (FSelected >= 0)
        ui->rbSelected->setText(tr("The &selected one: %1")
                                    .arg(FDirectories.Record(FSelected).Title.left(80).replace(
                                        QLatin1Char('&'), QLatin1String("&&"))));
    ui->rbAll->setEnabled(all > 0);
    if (filtered && !FListed.empty())
        ui->rbFiltered->setChecked(true);
    ui->spnConcurrency->setValue(std::clamp(FLimits.Concurrency, 1, MaxCheckConcurrency));
    ui->spnConcurrency->setMaximum(MaxCheckConcurrency);
    ui->prgCheck->hide();
    ui->btnCheck->setEnabled(all > 0);
    connect(ui->btnCheck, &QPushButton::clicked, this, &TfrmCheck::StartCheck);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmCheck::reject);
}

TfrmCheck::~TfrmCheck() = default;

bool TfrmCheck::Checking() const
{
    return FChecker && FChecker->Running();
}

void TfrmCheck::StartCheck()
{
    if (Checking())
        return;
    if (ui->rbSelected->isChecked() && FSelected >= 0) {
        FChecking = {FSelected};
    } else if (ui->rbFiltered->isChecked()) {
        FChecking = FListed;
    } else {
        FChecking.resize(size_t(FDirectories.Count()));
        std::iota(FChecking.begin(), FChecking.end(), 0);
    }
    QStringList addresses;
    addresses.reserve(qsizetype(FChecking.size()));
    for (const int record : FChecking)
        addresses.append(FDirectories.Record(record).URL);
    FLimits.Concurrency = ui->spnConcurrency->value();
    FChecker = std::make_unique<TSiteChecker>(FLimits);
    FResults.clear();
    FResults.reserve(FChecking.size());
    connect(FChecker.get(), &TSiteChecker::Checked, this, [this](int index, const TSiteCheckAnswer& answer) {
        FResults.emplace_back(FChecking[size_t(index)], answer);
        ShowProgress();
    });
    connect(FChecker.get(), &TSiteChecker::Finished, this, [this](bool cancelled) {
        if (!cancelled)
            accept();
    });
    ui->grpWhich->setEnabled(false);
    ui->spnConcurrency->setEnabled(false);
    ui->btnCheck->setEnabled(false);
    ui->prgCheck->setMaximum(int(FChecking.size()));
    ui->prgCheck->setValue(0);
    ui->prgCheck->show();
    ShowProgress();
    FChecker->Start(addresses);
}

void TfrmCheck::ShowProgress()
{
    ui->prgCheck->setValue(int(FResults.size()));
    ui->lblProgress->setText(tr("%1 of %2 checked")
                                 .arg(QLocale().toString(qsizetype(FResults.size())),
                                      QLocale().toString(qsizetype(FChecking.size()))));
}

// Cancel while checking stops the check; the answers so far are kept.
void TfrmCheck::reject()
{
    if (FChecker)
        FChecker->Cancel();
    QDialog::reject();
}
