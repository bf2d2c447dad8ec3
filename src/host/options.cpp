#include "host/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/engine/numbers.h"

#ifndef SLOG_ASSETS
#define SLOG_ASSETS "assets"
#endif

namespace slog {

const char* const kUsage =
    "usage: slogmire [--headless | --window] [--script FILE] [--store FILE] [--settings FILE]\n"
    "                [--trace FILE|-] [--seconds S] [--assets DIR]\n"
    "       slogmire check [--assets DIR]\n"
    "       slogmire scene-info NAME [--assets DIR]\n";

std::filesystem::path default_assets_dir() {
    if (const char* env = std::getenv("SLOG_ASSETS_DIR"); env && *env) return env;
    // Beside the executable, so the game runs wherever it was built or unpacked: the build
    // tree links its assets next to the binary; installed, /usr/games/slogmire finds
    // /usr/share/games/slogmire.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path dir = exe.parent_path();
        for (const auto& candidate : {dir / "assets", dir / ".." / "share" / "games" / "slogmire"})
            if (std::filesystem::is_regular_file(candidate / "scenes" / "build_order.txt", ec))
                return candidate.lexically_normal();
    }
    return SLOG_ASSETS;
}

std::filesystem::path default_store_path() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = ".";
    return base / "slogmire" / "store.db";
}

HostOptions parse_command_line(const std::vector<std::string>& args) {
    HostOptions o;
    o.assets = default_assets_dir();
    bool headless = false, window = false;
    std::optional<HostOptions::Mode> command;
    auto value = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
        return args[++i];
    };
    // An empty name would not fail on its own: SQLite, for one, takes "" as a temporary
    // database, so a run would report durable writes that are gone when it ends.
    auto file = [&](std::size_t& i) -> const std::string& {
        const std::string& flag = args[i];
        const std::string& v = value(i);
        if (v.empty()) throw std::invalid_argument(flag + " needs a file name, not an empty one");
        return v;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            headless = true;
        } else if (a == "--window") {
            window = true;
        } else if (a == "--script") {
            o.script = file(i);
        } else if (a == "--store") {
            o.store = file(i);
        } else if (a == "--settings") {
            o.settings = file(i);
        } else if (a == "--trace") {
            o.trace = file(i);
        } else if (a == "--assets") {
            o.assets = file(i);
        } else if (a == "--seconds") {
            const std::string& v = value(i);
            double s = 0;
            auto [p, ec] = parse_number(v.data(), v.data() + v.size(), s);
            if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(s) || s < 0)
                throw std::invalid_argument("--seconds needs a number of seconds, not '" + v + "'");
            o.seconds = s;
        } else if (a == "--help" || a == "-h") {
            command = HostOptions::Mode::Help;
        } else if (!command && a == "check") {
            command = HostOptions::Mode::Check;
        } else if (!command && a == "scene-info") {
            command = HostOptions::Mode::SceneInfo;
            if (i + 1 >= args.size()) throw std::invalid_argument("scene-info needs a scene name");
            o.scene = args[++i];
        } else {
            throw std::invalid_argument("unknown argument '" + a + "'");
        }
    }
    if (headless && window)
        throw std::invalid_argument("--headless and --window exclude each other");
    if (command) {
        o.mode = *command;
    } else if (window) {
        o.mode = HostOptions::Mode::Window;
    } else if (headless || o.script) {
        o.mode = HostOptions::Mode::Headless;
    }
    return o;
}

}  // namespace slog
