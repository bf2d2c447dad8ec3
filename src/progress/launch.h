#pragma once
namespace slog {
class Runtime;
// What a fresh process takes over from the store before its first scene: the kit's control mode
// from "MyControl", so the mode chosen in one run lasts into the next.
void restore_launch_state(Runtime& rt);
}  // namespace slog
