#include "platform/ads/answer_thread.h"

namespace slog::ads {

AnswerThread::~AnswerThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void AnswerThread::schedule(int64_t due_us, std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        items_.push({due_us, order_++, std::move(fn)});
    }
}

void AnswerThread::release(int64_t now_us) {
    if (runner_ == Runner::MainLoop) {
        run_here_until(now_us);
        return;
    }
    std::unique_lock lock(mutex_);
    released_ = now_us;
    if (!due_now() && !busy_) return;
    // Started with the first answer that is due, not the first scheduled: a run that ends before
    // any answer (a start, a short test) makes no thread. It waits on the lock held here.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    work_.notify_one();
    done_.wait(lock, [&] { return !due_now() && !busy_; });
}

std::optional<int64_t> AnswerThread::next_due() const {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return items_.top().due;
}

std::size_t AnswerThread::pending() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::function<void()> AnswerThread::pop() {
    // priority_queue::top is const; the item is popped right after the move.
    std::function<void()> fn = std::move(const_cast<Item&>(items_.top()).fn);
    items_.pop();
    return fn;
}

void AnswerThread::call(std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        // An answer that throws is lost, as a crashing SDK callback would be; the answers go
        // on with the next one.
    }
    fn = nullptr;  // its captures are released where it ran, before the main thread goes on
}

void AnswerThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || due_now(); });
        if (stop_) return;
        std::function<void()> fn = pop();
        busy_ = true;
        lock.unlock();
        call(fn);
        lock.lock();
        busy_ = false;
        if (!due_now()) done_.notify_all();
    }
}

void AnswerThread::run_here_until(int64_t now_us) {
    std::unique_lock lock(mutex_);
    // An answer that releases again (it never should) finds its own release running.
    if (busy_) return;
    released_ = now_us;
    busy_ = true;
    while (due_now()) {
        std::function<void()> fn = pop();
        lock.unlock();
        call(fn);
        lock.lock();
    }
    busy_ = false;
}

}  // namespace slog::ads
