#pragma once
namespace slog {
class ClassRegistry;
// The front-end classes: splash and menu music, the stand-in menu and placeholder screens.
void register_front_classes(ClassRegistry& reg);
}  // namespace slog
