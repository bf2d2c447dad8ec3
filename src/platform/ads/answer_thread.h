#pragma once
// A thread of its own that runs answers once the game clock has reached their due time. The
// main thread releases the answers due at each frame and waits until they have run, so a run
// stays deterministic while the answers still come from another thread, as a real SDK's do.
// In a browser page there are no threads (not without cross-origin isolation) and a web SDK
// answers through the page's event loop: there the answers run on the main thread, inside
// `release`, at the same game times and in the same order.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <vector>

namespace slog::ads {

class AnswerThread {
  public:
    enum class Runner { Thread, MainLoop };
#ifdef __EMSCRIPTEN__
    static constexpr Runner kDefaultRunner = Runner::MainLoop;
#else
    static constexpr Runner kDefaultRunner = Runner::Thread;
#endif
    explicit AnswerThread(Runner runner = kDefaultRunner) : runner_(runner) {}
    ~AnswerThread();  // stops the thread; answers not yet due are dropped
    AnswerThread(const AnswerThread&) = delete;
    AnswerThread& operator=(const AnswerThread&) = delete;

    // Main thread: `fn` runs on the answer thread (MainLoop: inside `release`) once `release`
    // reaches `due_us`. Answers due at the same time run in the order they were scheduled.
    void schedule(int64_t due_us, std::function<void()> fn);
    // Main thread: runs every answer due at or before `now_us` (and those they schedule for
    // then) and returns once they have run.
    void release(int64_t now_us);
    // The earliest pending due time.
    std::optional<int64_t> next_due() const;
    std::size_t pending() const;

  private:
    struct Item {
        int64_t due;
        uint64_t order;
        std::function<void()> fn;
        bool operator>(const Item& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    void run();
    void run_here_until(int64_t now_us);
    bool due_now() const {
        return !items_.empty() && items_.top().due <= released_;
    }
    std::function<void()> pop();  // the first due answer; with the lock held
    static void call(std::function<void()>& fn);

    const Runner runner_;
    mutable std::mutex mutex_;
    std::condition_variable work_, done_;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> items_;
    uint64_t order_ = 0;
    int64_t released_ = INT64_MIN;
    bool busy_ = false, stop_ = false;
    std::thread thread_;  // started with the first answer due
};

}  // namespace slog::ads
