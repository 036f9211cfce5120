#include "store/TStoreSaver.h"

#include "base/UErrors.h"

#include <QMutexLocker>

namespace {

constexpr int NormalDelay = 250;

// The job's failure as a message; empty when it wrote its file.
QString RunJob(const TStoreSaver::TWriteJob& job)
{
    try {
        job();
        return {};
    } catch (const EQuillonError& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace

TStoreSaver::TStoreSaver(TSnapshot snapshot, QObject* parent)
    : QObject(parent), FSnapshot(std::move(snapshot))
{
    // One worker: two writes of the same file never overlap, and they land in the order they were taken.
    FWorker.setMaxThreadCount(1);
    FTimer.setSingleShot(true);
    FTimer.setInterval(DefaultDelay());
    connect(&FTimer, &QTimer::timeout, this, &TStoreSaver::StartWrite);
}

TStoreSaver::~TStoreSaver()
{
    Flush();
}

int TStoreSaver::DefaultDelay()
{
    bool ok = false;
    const int delay = qEnvironmentVariableIntValue("QUILLON_SAVE_DELAY_MS", &ok);
    return ok && delay >= 0 ? delay : NormalDelay;
}

void TStoreSaver::Changed()
{
    FChanged = true;
    // Not restarted by later changes: a stream of changes is still written once per delay.
    if (!FTimer.isActive() && !FWriting)
        FTimer.start();
}

void TStoreSaver::Flush()
{
    FTimer.stop();
    FWorker.waitForDone();
    CollectWrite();
    StartWrite();
    FWorker.waitForDone();
    CollectWrite();
}

void TStoreSaver::StartWrite()
{
    if (FWriting || !FChanged)
        return;
    TWriteJob job;
    const QString failure = RunJob([&] { job = FSnapshot(); });
    if (!failure.isEmpty()) {
        if (!FFailureReported) {
            FFailureReported = true;
            emit SaveFailed(failure);
        }
        return;
    }
    FChanged = false;
    FWriting = true;
    FWorker.start([this, job = std::move(job)] {
        const QString failure = RunJob(job);
        {
            QMutexLocker lock(&FMutex);
            FWriteDone = true;
            FWriteFailure = failure;
        }
        // A flush may have collected the result already; then this finds nothing to do.
        QMetaObject::invokeMethod(this, &TStoreSaver::CollectWrite, Qt::QueuedConnection);
    });
}

void TStoreSaver::CollectWrite()
{
    QString failure;
    {
        QMutexLocker lock(&FMutex);
        if (!FWriteDone)
            return;
        FWriteDone = false;
        failure = FWriteFailure;
    }
    FWriting = false;
    if (failure.isEmpty()) {
        FFailureReported = false;
        // Changes made while the file was being written.
        if (FChanged && !FTimer.isActive())
            FTimer.start();
        return;
    }
    // The change stays in memory and goes with the next save; a change made during this write is that
    // next save.
    const bool changedMeanwhile = FChanged;
    FChanged = true;
    if (changedMeanwhile && !FTimer.isActive())
        FTimer.start();
    if (!FFailureReported) {
        FFailureReported = true;
        emit SaveFailed(failure);
    }
}
