#pragma once
// Sequences' wakes and delayed calls, earliest first and in order of scheduling among equals.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <vector>

namespace slog {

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
        const Wake* e = earliest();
        --size_;
        if (!heap_.empty() && e == &heap_.top()) {
            heap_.pop();
            return;
        }
        for (Lane& l : lanes_)
            if (!l.empty() && &l.front() == e) {
                l.pop_front();
                return;
            }
    }

  private:
    using Lane = std::deque<Wake>;
    const Wake* earliest() const {
        const Wake* e = heap_.empty() ? nullptr : &heap_.top();
        for (const Lane& l : lanes_)
            if (!l.empty() && (!e || *e > l.front())) e = &l.front();
        return e;
    }
    static constexpr std::size_t kLanes = 4;
    Lane lanes_[kLanes];
    std::priority_queue<Wake, std::vector<Wake>, std::greater<>> heap_;
    std::size_t size_ = 0;
};

}  // namespace slog
