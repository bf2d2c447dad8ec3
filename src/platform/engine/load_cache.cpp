#include "platform/engine/load_cache.h"

#include <system_error>

#include "platform/engine/scene_file.h"

namespace slog {

std::shared_ptr<const Value> LoadCache::document(const std::filesystem::path& file) {
    std::error_code size_err, time_err;
    auto size = std::filesystem::file_size(file, size_err);
    auto mtime = std::filesystem::last_write_time(file, time_err);
    bool known = !size_err && !time_err;
    std::string key = file.string();
    {
        std::lock_guard lock(mu_);
        auto it = docs_.find(key);
        if (known && it != docs_.end() && it->second.size == size && it->second.mtime == mtime)
            return it->second.value;
    }
    // Read outside the lock: another runtime's load of another file need not wait for this one.
    auto value = std::make_shared<const Value>(read_json_file(file));
    std::lock_guard lock(mu_);
    ++reads_;
    if (known)
        docs_[key] = {size, mtime, value};
    else
        docs_.erase(key);
    return value;
}

}  // namespace slog
