#pragma once
// The settings file: package identifier, the store's link scheme, the links the menus open, and
// the ad units, ad flags and consent debug settings.
// Built-in defaults cover every key; a file overrides what it names.
#include <filesystem>
#include <string>

#include "platform/engine/runtime.h"

namespace slog {

Settings default_settings();
// Throws std::runtime_error naming `where` when the text is not a valid settings document.
Settings parse_settings(const std::string& text, const std::string& where,
                        Settings base = default_settings());
Settings read_settings_file(const std::filesystem::path& file, Settings base = default_settings());

}  // namespace slog
