#pragma once
// The demo pair of scenes (assets/demo): a splash that loads a field after a delay, and a field
// with a button, a zone and a route. They show the engine working without any game class.
namespace slog {
class ClassRegistry;
void register_demo_classes(ClassRegistry& reg);
}  // namespace slog
