#pragma once

#include <cstddef>
#include <cstdint>

namespace ardunel {

// Tuning of the heap and of page mapping where much fresh memory is filled at once: in a forked
// child, and in its parent reading what the child sends. Each call only advises the system or
// the C library's allocator; a refusal costs speed, never correctness.

// Makes the whole pages inside [data, data + bytes) fresh and mapped, for a buffer about to be
// filled whole; their content is lost. Ranges under 16 pages are left alone.
void MapFreshPages(void* data, size_t bytes);

// Keeps every allocation on the one heap (none gets a mapping of its own) and never gives the
// heap's free top back to the system.
void KeepAllocationsOnHeap();

// Makes all threads share the main heap instead of each getting an arena of its own.
void ShareOneHeapArena();

// Grows the heap by at least `bytes` whenever it has to grow.
void SetHeapGrowthStep(size_t bytes);

// Takes the heap inherited from the parent out of use for the child's lifetime: its holes and
// its free top, so that later allocations come from memory above it.
void OccupyInheritedHeap();

// Asks for huge pages for the whole 2 MiB stretches inside [data, data + bytes) and maps the
// first `populateBytes` of them (rounded up to whole huge pages) in one call; their content is
// lost.
void BackWithHugePages(void* data, size_t bytes, uint64_t populateBytes);

} // namespace ardunel
