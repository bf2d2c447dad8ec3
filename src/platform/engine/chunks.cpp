#include "platform/engine/chunks.h"

#include <cstdint>
#include <mutex>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define SLOG_CHUNK_REGION 1
#endif

// Under AddressSanitizer every block comes from the global heap, so that overflows and uses
// after free are still found.
#if defined(__SANITIZE_ADDRESS__)
#undef SLOG_CHUNK_REGION
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef SLOG_CHUNK_REGION
#endif
#endif

namespace slog {

namespace {

#ifdef SLOG_CHUNK_REGION
// One huge page's worth: a SampleScene load's document and its pools' first slabs.
constexpr std::size_t kRegion = 2 * 1024 * 1024;

class Region {
  public:
    void* take() {
        std::lock_guard lock(mu_);
        if (free_) {
            void* p = free_;
            free_ = *static_cast<void**>(p);
            return p;
        }
        if (!base_ && !tried_) map();
        if (base_ && used_ + kChunkBytes <= kRegion) {
            void* p = base_ + used_;
            used_ += kChunkBytes;
            return p;
        }
        return nullptr;
    }
    bool give(void* p) {
        auto* c = static_cast<char*>(p);
        std::lock_guard lock(mu_);
        if (!base_ || c < base_ || c >= base_ + kRegion) return false;
        *static_cast<void**>(p) = free_;
        free_ = p;
        return true;
    }

  private:
    void map() {
        tried_ = true;
        base_ = map_region(kRegion);
    }
    std::mutex mu_;
    char* base_ = nullptr;
    bool tried_ = false;
    std::size_t used_ = 0;
    void* free_ = nullptr;  // a list threaded through the blocks given back
};

// Never destroyed: blocks may be given back from static destructors.
Region& region() {
    static Region* r = new Region;
    return *r;
}

// Regions given back, for the next runtime's pool: a scene reloaded into a fresh runtime would
// otherwise fault in and zero every one of them again, a third of a large cold load. Up to
// kKept of them (what a scene of 100,000 objects fills); past that they go back to the system.
// Kept ones are advised as free, so that the kernel may still take their pages under pressure
// while a reuse before that costs no fault.
class Kept {
  public:
    static constexpr std::size_t kKept = 16;
    char* take() {
        std::lock_guard lock(mu_);
        return n_ ? at_[--n_] : nullptr;
    }
    bool give(char* p) {
        std::lock_guard lock(mu_);
        if (n_ == kKept) return false;
        at_[n_++] = p;
        return true;
    }

  private:
    std::mutex mu_;
    char* at_[kKept] = {};
    std::size_t n_ = 0;
};

Kept& kept() {
    static Kept* k = new Kept;
    return *k;
}
#endif

}  // namespace

// Reserved at twice the size and trimmed to the alignment, so the kernel can back it with one
// large page. Without large pages it is an ordinary mapping, faulted in as used.
char* map_region(std::size_t bytes) noexcept {
#ifdef SLOG_CHUNK_REGION
    if (bytes == kRegion)
        if (char* p = kept().take()) return p;
    void* m = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    auto at = reinterpret_cast<std::uintptr_t>(m);
    std::uintptr_t aligned = (at + bytes - 1) & ~(bytes - 1);
    if (aligned > at) munmap(m, aligned - at);
    if (std::uintptr_t tail = at + 2 * bytes - (aligned + bytes))
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
#else
    (void)bytes;
    return nullptr;
#endif
}

void release_region(char* p, std::size_t bytes) noexcept {
#ifdef SLOG_CHUNK_REGION
    if (!p) return;
    // Advised before it is listed: once listed, another thread may take it and fill it.
    if (bytes == kRegion && madvise(p, bytes, MADV_FREE) == 0 && kept().give(p)) return;
    munmap(p, bytes);
#else
    (void)p, (void)bytes;
#endif
}

void* take_chunk() {
#ifdef SLOG_CHUNK_REGION
    if (void* p = region().take()) return p;
#endif
    return ::operator new(kChunkBytes, std::align_val_t(64));
}

void give_chunk(void* p) noexcept {
    if (!p) return;
#ifdef SLOG_CHUNK_REGION
    if (region().give(p)) return;
#endif
    ::operator delete(p, std::align_val_t(64));
}

}  // namespace slog
