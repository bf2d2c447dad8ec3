/*
 * Gives game code a coroutine type to write timed sequences in, with two awaitables that hand the
 * coroutine's handle on when it pauses. A sequence does not start when called: it stays suspended
 * until someone resumes the handle, and it suspends once more at its end. Its frame therefore
 * outlives its last statement, and whoever holds the handle must destroy it.
 */
#pragma once
// Timed sequences: coroutines owned by one behaviour. `co_await wait(s)` waits scaled seconds,
// `co_await end_of_frame()` waits for the end of the current frame.
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/engine/coro.h"

namespace slog {

class Runtime;
struct SeqState;

class Seq {
  public:
    struct promise_type {
        SeqState* state = nullptr;
        std::exception_ptr error;
        Seq get_return_object() { return Seq(handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // Keeps the exception in the promise instead of letting it out of the resume, so the error
        // has to be looked for there.
        void unhandled_exception() { error = std::current_exception(); }
    };
    using handle = coro::coroutine_handle<promise_type>;

    Seq(Seq&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Seq& operator=(Seq&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Seq() {
        if (h_) h_.destroy();
    }
    // Leaves this object empty, so its destructor frees nothing and the caller owns the frame.
    handle release() { return std::exchange(h_, {}); }

  private:
    explicit Seq(handle h) : h_(h) {}
    handle h_;
};

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Seq::handle h);
    void await_resume() const noexcept {}
};

struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Seq::handle h);
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(double seconds) {
    return {seconds};
}
inline WaitEndOfFrame end_of_frame() {
    return {};
}

}  // namespace slog
