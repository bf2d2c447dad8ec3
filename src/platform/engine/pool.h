#pragma once
// Memory for the objects and components of one runtime, in slabs by size: what a scene creates
// in order lies in order, each kind apart from the others, so that a frame walking the
// behaviours of a large scene reads memory forward instead of hopping between the loader's
// other allocations. Freed pieces are kept for the next of their size; the slabs go with the
// pool. Safe to use from any thread (an object's last reference may go on an SDK thread).
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace slog {

class Pool {
  public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool();

    // `align` up to 64; pieces above kLargest come from the global heap.
    void* allocate(std::size_t n, std::size_t align = alignof(std::max_align_t));
    void deallocate(void* p, std::size_t n, std::size_t align = alignof(std::max_align_t));
    // The same from slabs of their own, unmixed with other pieces of their size: for small
    // records that a frame reads in bulk, so that they lie as densely as they can.
    void* allocate_apart(std::size_t n, std::size_t align = alignof(std::max_align_t));
    void deallocate_apart(void* p, std::size_t n, std::size_t align = alignof(std::max_align_t));

    static constexpr std::size_t kGrain = 16, kLargest = 2048;

  private:
    static constexpr std::size_t kSlab = 64 * 1024;  // a block of chunks.h
    // Past this much in slabs, new slabs are carved from regions of kRegion bytes that the
    // system may back with large pages: a frame over a large scene touches objects all over
    // its memory, and with small pages most of those reads also miss the address cache.
    // A small scene stays in small slabs and keeps its small footprint.
    static constexpr std::size_t kRegionsAfter = 4 * 1024 * 1024, kRegion = 2 * 1024 * 1024;
    struct Class {
        void* free = nullptr;  // a list threaded through the freed pieces
        char* next = nullptr;
        char* end = nullptr;
    };
    static std::size_t size_of(std::size_t n, std::size_t align);
    void* take(Class* classes, std::size_t n, std::size_t align);
    void give(Class* classes, void* p, std::size_t n, std::size_t align);
    char* new_slab();
    void lock();
    void unlock() { busy_.store(false, std::memory_order_release); }

    std::atomic<bool> busy_{false};
    Class classes_[kLargest / kGrain + 1];
    Class apart_[kLargest / kGrain + 1];
    std::vector<void*> slabs_;
    std::vector<void*> regions_;
    char* region_next_ = nullptr;
    char* region_end_ = nullptr;
    std::size_t slab_bytes_ = 0;
};

// An allocator for std::allocate_shared: the control block keeps the pool alive.
template <class T>
struct PoolAllocator {
    using value_type = T;
    std::shared_ptr<Pool> pool;
    explicit PoolAllocator(std::shared_ptr<Pool> p) : pool(std::move(p)) {}
    template <class U>
    PoolAllocator(const PoolAllocator<U>& o) : pool(o.pool) {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(pool->allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) { pool->deallocate(p, n * sizeof(T), alignof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>& o) const {
        return pool == o.pool;
    }
};

}  // namespace slog
