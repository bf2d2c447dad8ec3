#include "front/MovingArrows.h"

namespace slog {

void MovingArrows::describe(ClassBuilder<MovingArrows>& b) {
    b.field("one", &MovingArrows::one)
        .field("two", &MovingArrows::two)
        .field("three", &MovingArrows::three)
        .field("four", &MovingArrows::four)
        .seq("load", &MovingArrows::load);
}

// Deactivation ends the cycle, so every activation starts it afresh: arrows on a panel that is
// hidden and shown again keep running.
void MovingArrows::on_enable() {
    stop_all_sequences();
    start_sequence(load(), "load");
}

Seq MovingArrows::load() {
    one->set_active(false);
    two->set_active(false);
    three->set_active(false);
    four->set_active(false);
    co_await wait(0.2);
    one->set_active(true);
    co_await wait(0.2);
    two->set_active(true);
    co_await wait(0.2);
    three->set_active(true);
    co_await wait(0.4);
    start_sequence(load(), "load");
}

}  // namespace slog
