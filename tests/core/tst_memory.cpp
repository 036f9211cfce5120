#include "store/UMemory.h"

#include <QFile>
#include <QTest>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Whether the mapping that holds the address carries the large-page advice ("hg" among its VmFlags).
bool AdvisedForLargePages(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return false;
    const auto at = quintptr(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        // A mapping's first line starts with its range; the lines about it start with a name and a colon.
        if (dash > 0 && space > dash && !line.left(space).contains(':')) {
            bool beginOk = false, endOk = false;
            const quintptr begin = quintptr(line.left(dash).toULongLong(&beginOk, 16));
            const quintptr end = quintptr(line.mid(dash + 1, space - dash - 1).toULongLong(&endOk, 16));
            inside = beginOk && endOk && at >= begin && at < end;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.split(' ').contains("hg");
        }
    }
    return false;
}

// After the advice for bytes, takes half as many in small blocks (the heap adds its own bookkeeping to each),
// as a list's records are made; true when the first and the last of them lie in advised memory. The blocks
// are given back after.
bool BlocksAfterAdviceAreAdvised(size_t bytes)
{
    UseLargePagesForNext(bytes);
    std::vector<void*> blocks;
    for (size_t taken = 0; taken < bytes / 2; taken += 96)
        blocks.push_back(std::malloc(96));
    const bool advised = AdvisedForLargePages(blocks.front()) && AdvisedForLargePages(blocks.back());
    for (void* block : blocks)
        std::free(block);
    return advised;
}

} // namespace

class TestMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void whatIsAllocatedNextLiesInAdvisedMemory();
};

void TestMemory::initTestCase()
{
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        QSKIP("This system has no large pages for programs to ask for.");
    PrepareHeap();
}

// On the main thread the heap grows at its end in mappings of their own, so a second advice after the heap
// has grown must still cover what comes next; a new thread has a heap of its own.
void TestMemory::whatIsAllocatedNextLiesInAdvisedMemory()
{
    constexpr size_t Bytes = 24 * 1024 * 1024;
    QVERIFY(BlocksAfterAdviceAreAdvised(Bytes));
    std::vector<void*> kept;
    for (size_t taken = 0; taken < Bytes; taken += 4096)
        kept.push_back(std::malloc(4096));
    QVERIFY(BlocksAfterAdviceAreAdvised(Bytes));
    for (void* block : kept)
        std::free(block);

    bool advisedOnThread = false;
    std::thread reader([&advisedOnThread] { advisedOnThread = BlocksAfterAdviceAreAdvised(Bytes); });
    reader.join();
    QVERIFY(advisedOnThread);
}

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
