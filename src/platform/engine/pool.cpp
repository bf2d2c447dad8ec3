#include "platform/engine/pool.h"

#include <new>

#include "platform/engine/chunks.h"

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
    static_assert(kSlab == kChunkBytes, "a slab is one shared block");
    for (void* s : slabs_) give_chunk(s);
    for (void* r : regions_) release_region(static_cast<char*>(r), kRegion);
}

char* Pool::new_slab() {
    if (slab_bytes_ >= kRegionsAfter) {
        if (region_next_ == region_end_) {
            // Without a region (the web build, no address space left) the slabs stay blocks.
            if (char* r = map_region(kRegion)) {
                try {
                    regions_.push_back(r);
                } catch (...) {
                    release_region(r, kRegion);
                    throw;
                }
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
    auto* s = static_cast<char*>(take_chunk());
    try {
        slabs_.push_back(s);
    } catch (...) {
        give_chunk(s);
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
    return take(classes_, n, align);
}
void Pool::deallocate(void* p, std::size_t n, std::size_t align) {
    give(classes_, p, n, align);
}
void* Pool::allocate_apart(std::size_t n, std::size_t align) {
    return take(apart_, n, align);
}
void Pool::deallocate_apart(void* p, std::size_t n, std::size_t align) {
    give(apart_, p, n, align);
}

void* Pool::take(Class* classes, std::size_t n, std::size_t align) {
    std::size_t size = size_of(n, align);
    if (!kPooled || size > kLargest || align > 64)
        return ::operator new(size, std::align_val_t(align));
    lock();
    Class& c = classes[size / kGrain];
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

void Pool::give(Class* classes, void* p, std::size_t n, std::size_t align) {
    std::size_t size = size_of(n, align);
    if (!kPooled || size > kLargest || align > 64)
        return ::operator delete(p, std::align_val_t(align));
    lock();
    Class& c = classes[size / kGrain];
    *static_cast<void**>(p) = c.free;
    c.free = p;
    unlock();
}

}  // namespace slog
