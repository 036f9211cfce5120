#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into Received, delivered by the event loop: the signal handler only
// writes the signal's number to a socket pair, which a notifier reads. The program can then quit the
// ordinary way and save its work. One at a time; the former handlers come back when it is destroyed.
class TQuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit TQuitSignals(QObject* parent = nullptr);
    ~TQuitSignals() override;
    TQuitSignals(const TQuitSignals&) = delete;
    TQuitSignals& operator=(const TQuitSignals&) = delete;

signals:
    void Received(int signalNumber);

private:
    void ReadSignals();

    QSocketNotifier* FNotifier = nullptr;
};
