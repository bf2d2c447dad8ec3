#pragma once
namespace slog {
class ClassRegistry;
// The mission scene's classes: its controller, the vehicles' trigger handler and the touch camera.
void register_mission_classes(ClassRegistry& reg);
}  // namespace slog
