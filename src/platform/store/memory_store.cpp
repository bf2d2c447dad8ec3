/*
 * Keeps integers by string key in memory alone, with nothing written to disk.
 */
#include <algorithm>

#include "platform/store/store.h"

namespace slog {

int MemoryStore::get_int(std::string_view key) const {
    auto it = values_.find(key);
    // A missing key reads as 0, just like a stored 0; has_key() tells them apart.
    return it == values_.end() ? 0 : it->second;
}

bool MemoryStore::has_key(std::string_view key) const {
    return values_.contains(key);
}

void MemoryStore::set_int(std::string_view key, int value) {
    if (auto it = values_.find(key); it != values_.end())
        it->second = value;
    else
        values_.emplace(key, value);
}

void MemoryStore::set_group(std::span<const std::pair<std::string, int>> sets) {
    // Applied in order, so the last of duplicate keys wins.
    for (const auto& [key, value] : sets) values_.insert_or_assign(key, value);
}

void MemoryStore::keep_only(std::span<const std::string_view> keep) {
    // An empty keep list removes every entry.
    std::erase_if(values_, [&](const auto& kv) {
        return std::find(keep.begin(), keep.end(), kv.first) == keep.end();
    });
}

}  // namespace slog
