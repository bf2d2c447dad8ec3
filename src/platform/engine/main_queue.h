#pragma once
// Work handed to the main thread from other threads (the SDK stand-ins' callback threads). The
// main thread drains it once per frame, in arrival order; nothing else crosses threads.
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace slog {

class MainQueue {
  public:
    // Any thread.
    void post(std::function<void()> f) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(f));
    }
    // Main thread: runs everything queued so far through `run` (which may catch what a task
    // throws); work posted meanwhile waits for the next drain. Returns how many ran.
    template <class Run>
    std::size_t drain(Run&& run) {
        {
            std::lock_guard lock(mutex_);
            running_.swap(items_);
        }
        std::size_t n = running_.size();
        for (auto& f : running_) run(f);
        running_.clear();  // keeps its capacity: a steady frame allocates nothing here
        return n;
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> items_;
    std::vector<std::function<void()>> running_;  // main thread only
};

}  // namespace slog
