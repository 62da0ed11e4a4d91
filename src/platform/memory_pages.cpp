#include "platform/memory_pages.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ardunel {

namespace {

constexpr size_t kMegabyte = size_t{1} << 20;

} // namespace

// Memory reused from the heap was usually touched before a child was forked and is shared
// with the child until it ends: each first write would copy a page and, with other processors
// about, interrupt them to flush it. Dropping those pages first (one flush for the range) and
// having the system map fresh ones in one call costs far less than a fault per page, which on
// virtual machines costs more than decoding what goes into it.
void MapFreshPages(void* data, size_t bytes) {
    constexpr uintptr_t kPage = 4096;
    if (bytes < 16 * kPage)
        return;
    auto begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end <= begin)
        return;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void KeepAllocationsOnHeap() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);
}

void ShareOneHeapArena() {
    mallopt(M_ARENA_MAX, 1);
}

void SetHeapGrowthStep(size_t bytes) {
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
}

// A long-running parent has freed much memory, and memory the parent touched cannot take huge
// pages; reused by the child it would be faulted in a page at a time. Each block that does not
// end below the inherited end of the heap comes from new memory and is given back. Holes
// smaller than the smallest block stay, which costs little.
void OccupyInheritedHeap() {
    char* inheritedEnd = static_cast<char*>(sbrk(0));
    for (size_t size = 64 * kMegabyte; size >= 64 * 1024; size /= 2) {
        for (int taken = 0; taken < 1024; ++taken) {
            auto* block = static_cast<char*>(std::malloc(size));
            if (block == nullptr)
                break;
            if (block + size > inheritedEnd) {
                std::free(block);
                break;
            }
        }
    }
}

void BackWithHugePages(void* data, size_t bytes, uint64_t populateBytes) {
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end <= begin)
        return;
    // Making room above an inherited heap leaves a few stray pages written in such a range; a
    // 2 MiB stretch with one small page in it can no longer take a huge page.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    uintptr_t populate = (populateBytes + kHugePage - 1) & ~(kHugePage - 1);
    madvise(reinterpret_cast<void*>(begin), std::min(end - begin, populate), MADV_POPULATE_WRITE);
}

} // namespace ardunel
