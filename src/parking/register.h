#pragma once
namespace slog {
class ClassRegistry;
// The parking-mode classes: the scene controller and the vehicles' trigger handler.
void register_parking_classes(ClassRegistry& reg);
}  // namespace slog
