#pragma once
// Sequences' wakes and delayed calls, earliest first and in order of scheduling among equals.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <vector>

namespace slog {

// A wait's length in whole microseconds: std::max(0, std::llround(seconds * 1e6)), without the
// library call for the lengths waits have. Below 2^52 us the whole part and the remainder are
// exact, so rounding half away from zero is one comparison.
inline int64_t wait_us(double seconds) {
    const double us = seconds * 1e6;
    if (us >= 0 && us < 0x1p52) {
        const auto whole = static_cast<int64_t>(us);
        return whole + (us - static_cast<double>(whole) >= 0.5);
    }
    return std::max<int64_t>(0, std::llround(us));
}

struct Wake {
    int64_t due;
    uint64_t order;  // strictly increasing across pushes
    uint64_t id;     // a sequence or a delayed call
    bool call;
    bool operator>(const Wake& o) const { return due != o.due ? due > o.due : order > o.order; }
};

// Most waits repeat a few lengths (a sequence's fixed pause), so their wakes arrive already in
// order: those go to first-in-first-out lanes and leave in constant time; only a wake earlier
// than every lane's last goes to the heap. The order of (due, order) is total, so the earliest
// of the lanes' fronts and the heap's top is the one a single heap would give.
class WakeQueue {
  public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    void push(const Wake& w) {
        ++size_;
        from_ = kUnknown;
        // The lane whose last wake is the latest not after this one keeps each lane in order.
        Lane* best = nullptr;
        Lane* spare = nullptr;
        for (Lane& l : lanes_) {
            if (l.empty()) {
                if (!spare) spare = &l;
                continue;
            }
            if (!(l.back() > w) && (!best || l.back() > best->back())) best = &l;
        }
        if (!best) best = spare;
        if (best) {
            best->push_back(w);
            return;
        }
        heap_.push(w);
    }

    const Wake& top() const { return *earliest(); }

    void pop() {
        if (from_ == kUnknown) earliest();
        --size_;
        if (from_ == kHeap)
            heap_.pop();
        else
            lanes_[from_].pop_front();
        from_ = kUnknown;
    }

  private:
    using Lane = std::deque<Wake>;
    // Also notes where the earliest is, for the pop that usually follows.
    const Wake* earliest() const {
        const Wake* e = heap_.empty() ? nullptr : &heap_.top();
        from_ = kHeap;
        for (std::size_t i = 0; i < kLanes; ++i)
            if (const Lane& l = lanes_[i]; !l.empty() && (!e || *e > l.front())) {
                e = &l.front();
                from_ = static_cast<int>(i);
            }
        return e;
    }
    static constexpr int kUnknown = -2, kHeap = -1;
    static constexpr std::size_t kLanes = 4;
    Lane lanes_[kLanes];
    std::priority_queue<Wake, std::vector<Wake>, std::greater<>> heap_;
    std::size_t size_ = 0;
    mutable int from_ = kUnknown;  // where the earliest is, while nothing came or went
};

}  // namespace slog
