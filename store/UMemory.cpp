#include "store/UMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReuseFreedLargeBlocks()
{
#if defined(__GLIBC__)
    // Blocks below 32 MiB (the most the heap takes) come from the heap, which gives memory back to the
    // system only when more than 128 MiB lie free at its top: a 200,000-row list sorts and saves in memory
    // the load already touched.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}
