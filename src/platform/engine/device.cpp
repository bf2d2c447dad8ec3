/*
 * Passes requests for frame rate, sleep, links and quitting on to the runtime's host, and stored
 * integers to its store. Frame rate, sleep timeout and the quit request are also kept in the
 * object's own fields, set before the host is called. Store writes turn a std::exception into a
 * logged error and a false result; reads let it through. A store write is traced only once it has
 * succeeded.
 */
#include "platform/engine/runtime.h"

namespace slog {

// ---- device services and store ---------------------------------------------------------

void Device::set_target_frame_rate(int fps) {
    fps_ = fps;
    rt_.host().target_frame_rate(fps);
}
void Device::set_sleep_timeout(int t) {
    sleep_ = t;
    rt_.host().screen_sleep(t);
}
const std::string& Device::package_id() const {
    return rt_.settings().package_id;
}

bool Device::open_link(const std::string& url) {
    // A refused link is logged and reaches neither the trace nor the host.
    if (!rt_.settings().opens(url)) {
        rt_.log_error("refused to open link '" + url + "': only http, https and " +
                      rt_.settings().store_scheme + " links are opened");
        return false;
    }
    if (rt_.tracing()) rt_.trace("link", url);
    rt_.host().open_link(url);
    return true;
}

void Device::quit() {
    quit_ = true;
    if (rt_.tracing()) rt_.trace("quit", "");
    rt_.host().quit();
}

// Only raises the flag: unlike quit(), it neither traces nor calls the host.
void Device::relaunch() {
    relaunch_ = true;
}

int Prefs::get_int(std::string_view key, int fallback) const {
    Store& s = rt_.store();
    // A missing key yields the fallback without storing it; a stored 0 comes back as 0.
    return s.has_key(key) ? s.get_int(key) : fallback;
}
bool Prefs::has_key(std::string_view key) const {
    return rt_.store().has_key(key);
}

bool Prefs::set_int(std::string_view key, int value) {
    try {
        rt_.store().set_int(key, value);
    } catch (const std::exception& e) {
        rt_.log_error(std::string("store write of ") + std::string(key) + " failed: " + e.what());
        return false;
    }
    if (rt_.tracing()) rt_.trace("store", std::string(key) + " " + std::to_string(value));
    return true;
}

bool Prefs::set_group(std::span<const std::pair<std::string, int>> sets) {
    try {
        // The whole group goes in one call, so a failure is logged once, naming no key.
        rt_.store().set_group(sets);
    } catch (const std::exception& e) {
        rt_.log_error(std::string("store write failed: ") + e.what());
        return false;
    }
    if (rt_.tracing())
        for (auto& [k, v] : sets) rt_.trace("store", k + " " + std::to_string(v));
    return true;
}

bool Prefs::keep_only(std::span<const std::string_view> keep) {
    try {
        rt_.store().keep_only(keep);
    } catch (const std::exception& e) {
        rt_.log_error(std::string("store clear failed: ") + e.what());
        return false;
    }
    if (rt_.tracing()) {
        std::string kept;
        // Keys "a" and "b" are traced as "a b", an empty list as "".
        for (std::string_view k : keep) kept += (kept.empty() ? "" : " ") + std::string(k);
        rt_.trace("store-cleared", kept);
    }
    return true;
}

}  // namespace slog
