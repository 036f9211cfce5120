#include "updater/ui/FUpdater.h"

#include "updater/UUpdater.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TfrmUpdater::TfrmUpdater(TUpdater& updater, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUpdater"));
    setWindowTitle(QStringLiteral("Quillon Updater"));
    setFixedSize(380, 90);
    auto* layout = new QVBoxLayout(this);
    lblStep = new QLabel(this);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    pgbProgress = new QProgressBar(this);
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    pgbProgress->setRange(0, 100);
    layout->addWidget(lblStep);
    layout->addWidget(pgbProgress);
    connect(&updater, &TUpdater::Progress, this, &TfrmUpdater::UpdaterProgress);
}

void TfrmUpdater::UpdaterProgress(const QString& step, int percent)
{
    lblStep->setText(step);
    pgbProgress->setValue(percent);
}
