#include "platform/engine/pool.h"

#include <cstdint>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define SLOG_POOL_REGIONS 1
#endif

namespace slog {

namespace {

// Under AddressSanitizer every piece comes from the global heap, so that a use after free is
// still found.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

}  // namespace

Pool::~Pool() {
    for (void* s : slabs_) ::operator delete(s, std::align_val_t(64));
#ifdef SLOG_POOL_REGIONS
    for (void* r : regions_) munmap(r, kRegion);
#endif
}

char* Pool::new_slab() {
#ifdef SLOG_POOL_REGIONS
    if (slab_bytes_ >= kRegionsAfter) {
        if (region_next_ == region_end_) {
            // Twice the size, then the unaligned ends trimmed: a large page needs an aligned
            // region. Without one (no memory map left) the slabs come from the heap as before.
            void* m = mmap(nullptr, 2 * kRegion, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m != MAP_FAILED) {
                auto at = reinterpret_cast<std::uintptr_t>(m);
                auto start = (at + kRegion - 1) / kRegion * kRegion;
                if (start > at) munmap(m, start - at);
                if (start + kRegion < at + 2 * kRegion)
                    munmap(reinterpret_cast<void*>(start + kRegion), at + kRegion - start);
                auto* r = reinterpret_cast<char*>(start);
                try {
                    regions_.push_back(r);
                } catch (...) {
                    munmap(r, kRegion);
                    throw;
                }
                madvise(r, kRegion, MADV_HUGEPAGE);
                region_next_ = r;
                region_end_ = r + kRegion;
            }
        }
        if (region_next_ != region_end_) {
            char* s = region_next_;
            region_next_ += kSlab;
            slab_bytes_ += kSlab;
            return s;
        }
    }
#endif
    auto* s = static_cast<char*>(::operator new(kSlab, std::align_val_t(64)));
    try {
        slabs_.push_back(s);
    } catch (...) {
        ::operator delete(s, std::align_val_t(64));
        throw;
    }
    slab_bytes_ += kSlab;
    return s;
}

// Pieces of a class share its size; a size that is a multiple of 64 in a slab that starts on a
// line keeps every piece on a line.
std::size_t Pool::size_of(std::size_t n, std::size_t align) {
    std::size_t a = align > kGrain ? align : kGrain;
    return (n + a - 1) / a * a;
}

void Pool::lock() {
    while (busy_.exchange(true, std::memory_order_acquire))
        while (busy_.load(std::memory_order_relaxed)) {
        }
}

void* Pool::allocate(std::size_t n, std::size_t align) {
    std::size_t size = size_of(n, align);
    if (!kPooled || size > kLargest || align > 64)
        return ::operator new(size, std::align_val_t(align));
    lock();
    Class& c = classes_[size / kGrain];
    void* p = c.free;
    if (p) {
        c.free = *static_cast<void**>(p);
    } else {
        if (!c.next || c.next + size > c.end) {
            try {
                c.next = new_slab();
            } catch (...) {
                unlock();
                throw;
            }
            c.end = c.next + kSlab - kSlab % size;
        }
        p = c.next;
        c.next += size;
    }
    unlock();
    return p;
}

void Pool::deallocate(void* p, std::size_t n, std::size_t align) {
    std::size_t size = size_of(n, align);
    if (!kPooled || size > kLargest || align > 64)
        return ::operator delete(p, std::align_val_t(align));
    lock();
    Class& c = classes_[size / kGrain];
    *static_cast<void**>(p) = c.free;
    c.free = p;
    unlock();
}

}  // namespace slog
