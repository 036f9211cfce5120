#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class TUpdater;

// The updater's small window: what it is doing, how far it has come, and Cancel, which ends the update
// with nothing changed. Closing the window cancels too.
class TfrmUpdater : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmUpdater(TUpdater& updater, QWidget* parent = nullptr);

    // Runs the update, says why it failed (not when the user cancelled it) and starts Quillon again unless
    // it may still be running. The updater's exit code: 0 when the update was installed.
    int RunUpdate();
    void UpdaterProgress(const QString& step, int percent);
    void btnCancelClick();

    QLabel* lblStep = nullptr;
    QProgressBar* pgbProgress = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TUpdater& FUpdater;
    bool FRunning = false;
};
