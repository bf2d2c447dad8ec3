#pragma once
namespace slog {
class ClassRegistry;
// The trailer missions' classes.
void register_trailer_classes(ClassRegistry& reg);
}  // namespace slog
