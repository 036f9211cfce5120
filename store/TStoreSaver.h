#pragma once

#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <functional>

// Keeps one store's file up to date while the program runs. Every change asks for a save; the changes
// of a short moment are written together, and the encryption and writing run on a worker thread, so a
// large store never makes the window wait. A failed write leaves the change pending: it is written with
// the next save, and a failure is reported once until a write succeeds again.
class TStoreSaver : public QObject
{
    Q_OBJECT

public:
    // A save in two halves: the snapshot runs on the saver's own thread and takes what is to be written
    // (cheaply: copies, no encryption); the job it returns writes that on the worker thread and throws
    // EQuillonError when it cannot.
    using TWriteJob = std::function<void()>;
    using TSnapshot = std::function<TWriteJob()>;

    explicit TStoreSaver(TSnapshot snapshot, QObject* parent = nullptr);
    // Finishes every pending save.
    ~TStoreSaver() override;

    // The store changed: it is written after the delay, together with the changes that follow within it.
    void Changed();
    // Writes a pending change now and waits for every write: on return the file holds the store, or the
    // failure has been reported.
    void Flush();
    bool Pending() const { return FChanged || FWriting; }

    // Milliseconds between the first change and its write. QUILLON_SAVE_DELAY_MS sets the default (tests
    // keep a change pending with it).
    void SetDelay(int milliseconds) { FTimer.setInterval(milliseconds); }
    static int DefaultDelay();

signals:
    void SaveFailed(const QString& message);

private:
    void StartWrite();
    void CollectWrite();

    TSnapshot FSnapshot;
    QTimer FTimer;
    QThreadPool FWorker;
    bool FChanged = false;
    bool FWriting = false;
    bool FFailureReported = false;

    // Handed over from the worker.
    QMutex FMutex;
    bool FWriteDone = false;
    QString FWriteFailure;
};
