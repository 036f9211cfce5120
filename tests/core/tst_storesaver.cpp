// The saver that writes a store's file after every change: quick changes are written together, the
// writing runs off the calling thread, a failure is reported once and the change is written later.

#include "base/UErrors.h"
#include "store/TStoreSaver.h"
#include "store/UStores.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// A store stand-in: a number that changes, written by jobs that record what they wrote and where.
struct TCountingStore
{
    int Value = 0;
    std::atomic<int> Writes = 0;
    std::atomic<int> Written = -1;
    std::atomic<int> FailuresLeft = 0;
    std::atomic<bool> WrittenOffCallerThread = false;
    QThread* Caller = QThread::currentThread();

    TStoreSaver::TSnapshot Snapshot()
    {
        return [this] {
            const int value = Value;
            return [this, value] {
                WrittenOffCallerThread = QThread::currentThread() != Caller;
                if (FailuresLeft > 0) {
                    --FailuresLeft;
                    throw EFileError(QStringLiteral("Cannot write \"store\": No space left on device"));
                }
                ++Writes;
                Written = value;
            };
        };
    }
};

} // namespace

class TestStoreSaver : public QObject
{
    Q_OBJECT

private slots:
    void quickChangesAreWrittenTogether()
    {
        TCountingStore store;
        TStoreSaver saver(store.Snapshot());
        saver.SetDelay(50);
        for (int i = 1; i <= 100; ++i) {
            store.Value = i;
            saver.Changed();
        }
        QTRY_COMPARE(store.Written.load(), 100);
        QTRY_VERIFY(!saver.Pending());
        QCOMPARE(store.Writes.load(), 1);
        QVERIFY(store.WrittenOffCallerThread);
    }

    void flushWritesAPendingChangeAndWaits()
    {
        TCountingStore store;
        TStoreSaver saver(store.Snapshot());
        saver.SetDelay(600000);
        store.Value = 7;
        saver.Changed();
        QCOMPARE(store.Writes.load(), 0);
        saver.Flush();
        QCOMPARE(store.Written.load(), 7);
        QVERIFY(!saver.Pending());
        // Nothing changed since: nothing to write.
        saver.Flush();
        QCOMPARE(store.Writes.load(), 1);
    }

    void destroyedSaverFinishesItsWork()
    {
        TCountingStore store;
        {
            TStoreSaver saver(store.Snapshot());
            saver.SetDelay(600000);
            store.Value = 3;
            saver.Changed();
        }
        QCOMPARE(store.Written.load(), 3);
    }

    void failureReportedOnceAndChangeKept()
    {
        TCountingStore store;
        TStoreSaver saver(store.Snapshot());
        QSignalSpy failed(&saver, &TStoreSaver::SaveFailed);
        saver.SetDelay(0);
        store.FailuresLeft = 3;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            store.Value = attempt;
            saver.Changed();
            QTRY_COMPARE(store.FailuresLeft.load(), 3 - attempt);
            QTRY_VERIFY(saver.Pending());
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Cannot write \"store\": No space left on device"));
        QCOMPARE(store.Writes.load(), 0);
        // The change is still pending and is written by the next save, here the one at exit.
        saver.Flush();
        QCOMPARE(store.Written.load(), 3);
        QVERIFY(!saver.Pending());
        // After a success a new failure is news again.
        store.FailuresLeft = 1;
        saver.Changed();
        QTRY_COMPARE(failed.size(), 2);
    }

    void directoryStoreIsTakenBeforeItChanges()
    {
        // The records are copied when the save is taken: later changes belong to the next save.
        TTempProgramDir dir;
        TDDirectories store;
        auto directory = std::make_unique<TDDirectory>();
        directory->Title = QStringLiteral("First");
        store.Add(std::move(directory));
        const auto write = store.PrepareSave();
        store.Record(0).Title = QStringLiteral("Changed");
        store.Delete(0);
        write();
        TDDirectories loaded;
        loaded.LoadAll();
        QCOMPARE(loaded.Count(), 1);
        QCOMPARE(loaded.Record(0).Title, QStringLiteral("First"));
        QVERIFY(dir.PlainTwins().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreSaver)
#include "tst_storesaver.moc"
