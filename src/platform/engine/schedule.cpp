/*
 * Runs coroutine sequences and delayed calls on the scaled clock. Both draw ids from next_seq_ and
 * queue their timed wakes in wakes_, which run_due empties as they fall due, resuming a sequence
 * or calling an operation by name. Cancelling removes the entry from seqs_ or invokes_ but leaves
 * the wake queued, so a wake whose id is no longer found is ignored.
 */
#include "platform/engine/runtime.h"

#include <algorithm>
#include <cmath>

namespace slog {

// ---- sequences' awaiters -------------------------------------------------------------

void WaitSeconds::await_suspend(Seq::handle h) {
    SeqState* s = h.promise().state;
    // With no wake scheduled, control returns to resume, which sees the flag and destroys the
    // frame.
    if (!s || s->cancelled) return;  // the resumer ends it
    s->owner->runtime().schedule_wake(*s, seconds);
}

void WaitEndOfFrame::await_suspend(Seq::handle h) {
    SeqState* s = h.promise().state;
    if (!s || s->cancelled) return;
    s->owner->runtime().schedule_end_of_frame(*s);
}

// ---- sequences and delayed calls -------------------------------------------------------

void Runtime::start_sequence(Behaviour& owner, Seq seq, std::string_view name) {
    // Releasing makes this function answerable for the frame, hence the destroy on the refusal
    // path.
    Seq::handle h = seq.release();
    if (!h) return;
    if (!owner.object().active() || owner.object().destroyed()) {
        h.destroy();
        log_error("Coroutine '" + std::string(name) + "' couldn't be started because the object '" +
                  owner.object().name() + "' is inactive");
        return;
    }
    uint64_t id = next_seq_++;
    SeqState& s = seqs_[id];
    s.h = h;
    s.owner = &owner;
    s.name = name;
    s.id = id;
    // Must precede the first resume, since the awaiters reach the owner through it. The pointer
    // requires the entry to stay in place while other sequences are added.
    h.promise().state = &s;
    resume(id);
}

void Runtime::resume(uint64_t id) {
    auto it = seqs_.find(id);
    if (it == seqs_.end()) return;
    SeqState& s = it->second;
    if (s.cancelled) return;
    s.running = true;
    // Runs up to the next wait or the end, and may start or stop other sequences meanwhile.
    s.h.resume();
    s.running = false;
    if (s.h.done() || s.cancelled) {
        if (auto err = s.h.promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                log_error(e.what());
            } catch (...) {
                log_error("sequence '" + s.name + "' failed");
            }
        }
        s.h.destroy();
        seqs_.erase(id);
    }
}

void Runtime::stop_sequences(Behaviour& owner) {
    for (auto it = seqs_.begin(); it != seqs_.end();) {
        SeqState& s = it->second;
        if (s.owner != &owner) {
            ++it;
            continue;
        }
        // A frame cannot be destroyed while it is executing, so resume does it after the step.
        if (s.running) {  // finishes its current step, ends at its next wait
            s.cancelled = true;
            ++it;
        } else {
            s.h.destroy();
            it = seqs_.erase(it);
        }
    }
}

void Runtime::schedule_wake(SeqState& s, double seconds) {
    int64_t due = scaled_us_ + wait_us(seconds);
    wakes_.push({due, order_++, s.id, false});
}

void Runtime::schedule_end_of_frame(SeqState& s) {
    end_of_frame_.push_back(s.id);
}

void Runtime::invoke(Behaviour& owner, std::string_view op, double seconds) {
    uint64_t id = next_seq_++;
    // The life record is stored too, so run_due can tell that the owner is dead before using its
    // pointer.
    invokes_[id] = {&owner, owner.object().life(), std::string(op)};
    int64_t due = scaled_us_ + wait_us(seconds);
    wakes_.push({due, order_++, id, true});
}

void Runtime::cancel_invoke(Behaviour& owner, std::string_view op) {
    std::erase_if(invokes_, [&](auto& kv) {
        // An empty op matches every pending call of the owner, which is how kill clears them all.
        return kv.second.owner == &owner && (op.empty() || kv.second.op == op);
    });
}

void Runtime::run_due() {
    // If order_ is 7 here, a zero-delay call made by a callback gets order 7 and stops the loop
    // instead of running in this pass.
    const uint64_t limit = order_;  // what this frame's callbacks schedule waits for the next
    while (!wakes_.empty()) {
        const Wake& top = wakes_.top();  // one look through the lanes, not one per test
        if (top.due > scaled_us_ || top.order >= limit) break;
        // Copied because pop ends the life of the entry that top refers to.
        Wake w = top;
        wakes_.pop();
        if (!w.call) {
            resume(w.id);
            continue;
        }
        auto it = invokes_.find(w.id);
        if (it == invokes_.end()) continue;
        Invoke inv = std::move(it->second);
        // Erased before the call, so the operation can schedule itself again or cancel others
        // without disturbing the entry in use.
        invokes_.erase(it);
        if (!inv.life->alive) continue;
        guard([&] { call_by_name(*inv.owner, inv.op); });
    }
}

}  // namespace slog
