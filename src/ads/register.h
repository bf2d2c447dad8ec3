#pragma once

namespace slog {

class ClassRegistry;

// The ad service, its facades, the loading overlay and the consent flow.
void register_ads_classes(ClassRegistry& reg);

}  // namespace slog
