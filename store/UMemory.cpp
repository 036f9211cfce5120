#include "store/UMemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#define QUILLON_HEAP_ADVICE 1
#endif

namespace {

constexpr size_t MmapThreshold = 32 * 1024 * 1024;
constexpr size_t HeapStep = 16 * 1024 * 1024;

#if defined(QUILLON_HEAP_ADVICE)

// A line of /proc/self/maps.
struct TMapping
{
    quintptr Begin = 0;
    quintptr End = 0;
    bool Inaccessible = false; // reserved address space, "---p"
    bool Anonymous = false;    // no file behind it
    bool MainHeap = false;     // "[heap]": grows at its end
};

std::optional<TMapping> ParseMapping(const QByteArray& line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5)
        return std::nullopt;
    const qsizetype dash = fields[0].indexOf('-');
    bool beginOk = false, endOk = false;
    TMapping mapping;
    mapping.Begin = quintptr(fields[0].left(dash).toULongLong(&beginOk, 16));
    mapping.End = quintptr(fields[0].mid(dash + 1).toULongLong(&endOk, 16));
    if (dash < 0 || !beginOk || !endOk)
        return std::nullopt;
    mapping.Inaccessible = fields[1].startsWith("---");
    mapping.Anonymous = fields.size() == 5;
    mapping.MainHeap = fields.size() > 5 && fields[5] == "[heap]";
    return mapping;
}

// The mappings of this process, in address order.
QList<TMapping> Mappings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QList<TMapping> mappings;
    if (!maps.open(QIODevice::ReadOnly))
        return mappings;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (const std::optional<TMapping> mapping = ParseMapping(line))
            mappings.append(*mapping);
    return mappings;
}

// The heap the address lies in: every part of the main heap, or a thread's heap with the reserved space
// right after it, which that heap grows into. Nothing for an address outside an anonymous mapping.
QList<TMapping> HeapOf(const void* address)
{
    const QList<TMapping> mappings = Mappings();
    const auto at = quintptr(address);
    for (qsizetype i = 0; i < mappings.size(); ++i) {
        TMapping mapping = mappings[i];
        if (at < mapping.Begin || at >= mapping.End)
            continue;
        if (mapping.MainHeap) {
            QList<TMapping> parts;
            std::copy_if(mappings.cbegin(), mappings.cend(), std::back_inserter(parts),
                         [](const TMapping& part) { return part.MainHeap; });
            return parts;
        }
        if (!mapping.Anonymous)
            return {};
        if (i + 1 < mappings.size() && mappings[i + 1].Begin == mapping.End && mappings[i + 1].Anonymous &&
            mappings[i + 1].Inaccessible)
            mapping.End = mappings[i + 1].End;
        return {mapping};
    }
    return {};
}

// Makes the main heap, which grows at its end in mappings of their own, hold at least bytes free at its top
// now, so the advice covers them.
void GrowMainHeapBy(size_t bytes)
{
    const size_t top = mallinfo2().keepcost;
    if (top >= bytes || top + 64 >= MmapThreshold)
        return;
    // The heap grows by what the block lacks plus the pad: to bytes free in all.
    mallopt(M_TOP_PAD, int(std::min(bytes - top, size_t(1) << 30)));
    // Through a volatile pointer: a block taken and given back unused may otherwise never be taken at all.
    void* volatile reach = std::malloc(top + 64);
    mallopt(M_TOP_PAD, int(HeapStep));
    std::free(reach);
}

#endif

} // namespace

void PrepareHeap()
{
#if defined(QUILLON_HEAP_ADVICE)
    mallopt(M_MMAP_THRESHOLD, int(MmapThreshold));
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TOP_PAD, int(HeapStep));
#endif
}

void UseLargePagesForNext(size_t bytes)
{
#if defined(QUILLON_HEAP_ADVICE) && defined(MADV_HUGEPAGE)
    // Where the calling thread allocates from: its heap, found by a block taken from it.
    void* probe = std::malloc(64);
    QList<TMapping> heap = HeapOf(probe);
    if (!heap.isEmpty() && heap.first().MainHeap) {
        GrowMainHeapBy(bytes);
        heap = HeapOf(probe);
    }
    std::free(probe);
    for (const TMapping& part : heap)
        madvise(reinterpret_cast<void*>(part.Begin), part.End - part.Begin, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
}
