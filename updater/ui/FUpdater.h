#pragma once

#include "ui_FUpdater.h"

#include <QWidget>

class QCloseEvent;
class TUpdater;

// The updater's small window (FUpdater.ui): what it is doing, how far it has come, and Cancel, which ends
// the update with nothing changed. Closing the window cancels too.
class TfrmUpdater : public QWidget, private Ui::TfrmUpdater
{
    Q_OBJECT

public:
    explicit TfrmUpdater(TUpdater& updater, QWidget* parent = nullptr);

    // Runs the update, says why it failed (not when the user cancelled it) and starts Quillon again unless
    // it may still be running. The updater's exit code: 0 when the update was installed.
    int RunUpdate();
    void UpdaterProgress(const QString& step, int percent);
    void btnCancelClick();

    // The controls a caller reads or presses; the layouts stay private.
    using Ui::TfrmUpdater::btnCancel;
    using Ui::TfrmUpdater::lblStep;
    using Ui::TfrmUpdater::pgbProgress;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TUpdater& FUpdater;
    bool FRunning = false;
};
