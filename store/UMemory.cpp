#include "store/UMemory.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define QUILLON_HEAP_ADVICE 1
#endif

namespace {

constexpr size_t MmapThreshold = 32 * 1024 * 1024;
constexpr size_t HeapStep = 16 * 1024 * 1024;

#if defined(QUILLON_HEAP_ADVICE)

// A line of /proc/self/maps: "begin-end perms offset device inode [path]", the numbers in hexadecimal.
struct TMapping
{
    quintptr Begin = 0;
    quintptr End = 0;
    bool Inaccessible = false; // reserved address space, "---p"
    bool Anonymous = false;    // no file behind it
    bool MainHeap = false;     // "[heap]": the main heap, which grows at its end
};

std::optional<TMapping> ParseMapping(std::string_view line)
{
    TMapping mapping;
    const char* const end = line.data() + line.size();
    const auto range = std::from_chars(line.data(), end, mapping.Begin, 16);
    if (range.ec != std::errc() || range.ptr == end || *range.ptr != '-')
        return std::nullopt;
    const auto rangeEnd = std::from_chars(range.ptr + 1, end, mapping.End, 16);
    if (rangeEnd.ec != std::errc())
        return std::nullopt;
    std::string_view rest(rangeEnd.ptr, size_t(end - rangeEnd.ptr));
    const auto nextField = [&rest] {
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        const std::string_view field = rest.substr(0, rest.find(' '));
        rest.remove_prefix(field.size());
        return field;
    };
    mapping.Inaccessible = nextField().substr(0, 3) == "---";
    for (int skipped = 0; skipped < 3; ++skipped) // offset, device, inode
        nextField();
    const std::string_view path = nextField();
    mapping.Anonymous = path.empty();
    mapping.MainHeap = path == "[heap]";
    return mapping;
}

// The address range of a heap.
struct THeap
{
    quintptr Begin = 0;
    quintptr End = 0;
    bool Main = false;
};

// The heap the address lies in: the main heap from its start to its end, or a thread's heap with the
// reserved space right after it, which that heap grows into. Nothing for an address outside an anonymous
// mapping.
std::optional<THeap> HeapOf(const void* address)
{
    QFile file(QStringLiteral("/proc/self/maps"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray maps = file.readAll();
    const auto at = quintptr(address);
    std::optional<THeap> heap;
    std::optional<TMapping> mainHeap;
    std::string_view rest(maps.constData(), size_t(maps.size()));
    while (!rest.empty()) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(line.size() + 1, rest.size()));
        const std::optional<TMapping> mapping = ParseMapping(line);
        if (!mapping)
            continue;
        if (mapping->MainHeap) {
            if (!mainHeap)
                mainHeap = *mapping;
            mainHeap->End = mapping->End;
            if (heap && heap->Main)
                heap->End = mapping->End;
        }
        if (heap && !heap->Main && mapping->Begin == heap->End && mapping->Anonymous && mapping->Inaccessible)
            heap->End = mapping->End;
        if (at < mapping->Begin || at >= mapping->End)
            continue;
        if (mapping->MainHeap)
            heap = THeap{mainHeap->Begin, mapping->End, true};
        else if (mapping->Anonymous)
            heap = THeap{mapping->Begin, mapping->End, false};
        else
            return std::nullopt;
    }
    return heap;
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
    // Back to the pad PrepareHeap sets.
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
    std::optional<THeap> heap = HeapOf(probe);
    std::free(probe);
    if (!heap)
        return;
    if (heap->Main) {
        GrowMainHeapBy(bytes);
        heap->End = quintptr(sbrk(0));
    }
    madvise(reinterpret_cast<void*>(heap->Begin), heap->End - heap->Begin, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
}

void GiveBackFreeMemory()
{
#if defined(QUILLON_HEAP_ADVICE)
    malloc_trim(0);
#endif
}
