#include "updater/ui/FUpdater.h"

#include "brand/UBrandSettings.h"

#include "updater/UUpdater.h"

#include <QCloseEvent>
#include <QDebug>
#include <QMessageBox>
#include <QShortcut>

TfrmUpdater::TfrmUpdater(TUpdater& updater, QWidget* parent) : QWidget(parent), FUpdater(updater)
{
    setupUi(this);
    setWindowTitle(tr("%1 Updater").arg(ProgramDisplayName()));
    connect(&updater, &TUpdater::Progress, this, &TfrmUpdater::UpdaterProgress);
    connect(&updater, &TUpdater::Finished, this, &TfrmUpdater::UpdaterFinished);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUpdater::btnCancelClick);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &TfrmUpdater::btnCancelClick);
}

void TfrmUpdater::RunUpdate()
{
    FRunning = true;
    FUpdater.Start();
}

void TfrmUpdater::UpdaterFinished(const TUpdateResult& result)
{
    FRunning = false;
    // Also in the log: the window may be gone before anyone reads it.
    if (!result.Recovered.isEmpty())
        qInfo().noquote() << result.Recovered;
    btnCancel->setEnabled(false);
    if (!result.Installed && !result.Cancelled)
        QMessageBox::critical(this, windowTitle(), result.Message);
    if (result.MayStartProgram)
        FUpdater.StartProgram();
    emit Done(result.Installed ? 0 : 1);
}

void TfrmUpdater::UpdaterProgress(const QString& step, int percent)
{
    lblStep->setText(step);
    pgbProgress->setValue(percent);
}

void TfrmUpdater::btnCancelClick()
{
    // The disabled button also records that a cancel was asked for; closeEvent reads it to avoid
    // asking twice.
    btnCancel->setEnabled(false);
    lblStep->setText(tr("Cancelling..."));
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
