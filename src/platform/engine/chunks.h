#pragma once
// Blocks of 64 KB for the document arenas and the object pool, the memory a scene load fills
// first. On Linux the first of them come from one region the kernel may back with a huge page:
// one fault where a load otherwise faults in several hundred fresh small pages, each costing
// more than the parsing of its contents. Blocks given back are kept for the next load.
#include <cstddef>

namespace slog {

constexpr std::size_t kChunkBytes = 64 * 1024;

// A block of kChunkBytes aligned to 64; throws std::bad_alloc. Safe from any thread.
void* take_chunk();
void give_chunk(void* p) noexcept;

// `bytes` (a power of two) of fresh memory aligned to its size and advised for large pages, or
// null where there is no such mapping (the web build, sanitizer builds, no address space left).
// Given back with release_region, which keeps a few regions of 2 MB for the next map_region
// (a scene reloaded into a fresh runtime) and unmaps the rest. A kept region's contents are
// undefined: the kernel may have zeroed it.
char* map_region(std::size_t bytes) noexcept;
void release_region(char* p, std::size_t bytes) noexcept;

}  // namespace slog
