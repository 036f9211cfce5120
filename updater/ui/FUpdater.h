#pragma once

#include "ui_FUpdater.h"

#include <QWidget>

class QCloseEvent;
class TUpdater;
struct TUpdateResult;

// The updater's small window (FUpdater.ui): what it is doing, how far it has come, and Cancel, which ends
// the update with nothing changed. Closing the window cancels too.
class TfrmUpdater : public QWidget, private Ui::TfrmUpdater
{
    Q_OBJECT

public:
    explicit TfrmUpdater(TUpdater& updater, QWidget* parent = nullptr);

    // Starts the update and returns at once. When it ends the window says why it failed (not when the user
    // cancelled it), starts Quillon again unless it may still be running, and emits Done with the updater's
    // exit code: 0 when the update was installed.
    void RunUpdate();
    void UpdaterFinished(const TUpdateResult& result);
    void UpdaterProgress(const QString& step, int percent);
    void btnCancelClick();

    // The controls a caller reads or presses; the layouts stay private.
    using Ui::TfrmUpdater::btnCancel;
    using Ui::TfrmUpdater::lblStep;
    using Ui::TfrmUpdater::pgbProgress;

signals:
    void Done(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TUpdater& FUpdater;
    bool FRunning = false;
};
