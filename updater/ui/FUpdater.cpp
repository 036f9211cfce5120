#include "updater/ui/FUpdater.h"

#include "updater/UUpdater.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TfrmUpdater::TfrmUpdater(TUpdater& updater, QWidget* parent) : QWidget(parent), FUpdater(updater)
{
    setObjectName(QStringLiteral("frmUpdater"));
    setWindowTitle(QStringLiteral("Quillon Updater"));
    setFixedSize(380, 120);
    auto* layout = new QVBoxLayout(this);
    lblStep = new QLabel(this);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    pgbProgress = new QProgressBar(this);
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    pgbProgress->setRange(0, 100);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    layout->addWidget(lblStep);
    layout->addWidget(pgbProgress);
    layout->addLayout(buttons);
    connect(&updater, &TUpdater::Progress, this, &TfrmUpdater::UpdaterProgress);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUpdater::btnCancelClick);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &TfrmUpdater::btnCancelClick);
}

int TfrmUpdater::RunUpdate()
{
    FRunning = true;
    const TUpdateResult result = FUpdater.Run();
    FRunning = false;
    btnCancel->setEnabled(false);
    if (!result.Installed && !result.Cancelled)
        QMessageBox::critical(this, windowTitle(), result.Message);
    if (result.MayStartProgram)
        FUpdater.StartProgram();
    return result.Installed ? 0 : 1;
}

void TfrmUpdater::UpdaterProgress(const QString& step, int percent)
{
    lblStep->setText(step);
    pgbProgress->setValue(percent);
}

void TfrmUpdater::btnCancelClick()
{
    btnCancel->setEnabled(false);
    lblStep->setText(QStringLiteral("Cancelling..."));
    FUpdater.Cancel();
}

void TfrmUpdater::closeEvent(QCloseEvent* event)
{
    // While the update runs, closing the window means cancelling it; the window goes when the run ends.
    if (!FRunning) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    if (btnCancel->isEnabled())
        btnCancelClick();
}
