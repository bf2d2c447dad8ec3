#pragma once
namespace slog {
class ClassRegistry;
// Every component class of the engine, physics and vehicle kit.
void register_platform_classes(ClassRegistry& reg);
}  // namespace slog
