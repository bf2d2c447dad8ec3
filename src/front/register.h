#pragma once
namespace slog {
class ClassRegistry;
// The front-end classes: splash and menu music, main menu, garage, the two level selections,
// the share button and the arrow indicator.
void register_front_classes(ClassRegistry& reg);
}  // namespace slog
