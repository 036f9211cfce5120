#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class TUpdater;

// The updater's small window: what it is doing and how far it has come.
class TfrmUpdater : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmUpdater(TUpdater& updater, QWidget* parent = nullptr);

    void UpdaterProgress(const QString& step, int percent);

    QLabel* lblStep = nullptr;
    QProgressBar* pgbProgress = nullptr;
};
