#pragma once
// A process-wide list of retries, each bound to a target object and one of its operations.
// Subscribe and unsubscribe replace the list under a lock, so any thread may call them;
// raising runs on the main thread over a snapshot of the list, outside the lock, so a
// callback may subscribe or unsubscribe. (A lock rather than std::atomic<std::shared_ptr>:
// the web build's standard library has no such atomic.)
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/ref.h"

namespace slog {

class FallbackEvent {
  public:
    struct Callback {
        const void* target = nullptr;
        std::string op;  // the operation's name: with the target, what makes two equal
        std::function<void()> run;
        std::shared_ptr<const Life> life;  // a destroyed target is skipped
        bool operator==(const Callback& o) const { return target == o.target && op == o.op; }
    };

    // Appends.
    void subscribe(Callback c) {
        update([&](std::vector<Callback>& v) {
            v.push_back(c);
            return true;
        });
    }
    // Removes the last subscription equal to `c`; nothing when there is none.
    void unsubscribe(const Callback& c) {
        update([&](std::vector<Callback>& v) {
            for (auto it = v.rbegin(); it != v.rend(); ++it)
                if (*it == c) {
                    v.erase(std::next(it).base());
                    return true;
                }
            return false;
        });
    }
    // Calls every subscription in order; an empty event does nothing.
    void raise() const {
        auto list = snapshot();
        if (!list) return;
        for (const Callback& c : *list)
            if (c.run && (!c.life || c.life->alive)) c.run();
    }
    std::size_t size() const {
        auto list = snapshot();
        return list ? list->size() : 0;
    }

  private:
    using List = std::vector<Callback>;
    std::shared_ptr<const List> snapshot() const {
        std::lock_guard lock(mutex_);
        return list_;
    }
    // A list once shared is never changed: an edit makes a new one.
    template <class Edit>
    void update(Edit&& edit) {
        std::lock_guard lock(mutex_);
        auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        if (!edit(*next)) return;
        if (next->empty())
            list_.reset();
        else
            list_ = std::move(next);
    }
    mutable std::mutex mutex_;
    std::shared_ptr<const List> list_;
};

}  // namespace slog
