#pragma once
// What loading builds and never changes afterwards, kept by whoever runs runtimes one after
// another (a relaunch, a replayed level) so that a scene read once is not parsed or built again.
// Each runtime that is given one shares its entries read-only; the cache itself is locked, so
// runtimes on different threads may share it too. Nothing global: without a cache each load
// reads, parses and builds afresh.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>

#include "platform/engine/value.h"

namespace slog {

class LoadCache {
  public:
    // The parsed document of `file`; read and parsed again once its size or modification time
    // differs from the last read. Errors are those of a plain read, and nothing is kept of them.
    std::shared_ptr<const Value> document(const std::filesystem::path& file);

    // The value built for `key` (a key naming everything it was built from), made by `make`
    // (returning std::shared_ptr<const T>) the first time it is asked for.
    template <class T, class Make>
    std::shared_ptr<const T> shared(const std::string& key, Make&& make) {
        std::lock_guard lock(mu_);
        auto& slot = built_[{std::type_index(typeid(T)), key}];
        if (!slot) {
            std::shared_ptr<const T> made = make();
            slot = made;
            // Content keys pile up as files are edited: past the bound, the old ones go (their
            // holders keep them alive).
            if (built_.size() > kMaxBuilt) {
                built_.clear();
                built_[{std::type_index(typeid(T)), key}] = made;
            }
            return made;
        }
        return std::static_pointer_cast<const T>(slot);
    }

    // Files read and parsed so far (a reload served from the cache reads none).
    std::size_t reads() const {
        std::lock_guard lock(mu_);
        return reads_;
    }

  private:
    static constexpr std::size_t kMaxBuilt = 256;
    struct Doc {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type mtime;
        std::shared_ptr<const Value> value;
    };
    mutable std::mutex mu_;
    std::map<std::string, Doc> docs_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> built_;
    std::size_t reads_ = 0;
};

}  // namespace slog
