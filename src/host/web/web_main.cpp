// The game in a browser page: the window's game on the page's canvas, the player's progress in
// the browser's persistent storage, and the runner's scripts for the page's driver.
#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "host/options.h"
#include "host/web/continuation.h"
#include "host/web/page.h"
#include "host/window/window_platform.h"
#include "platform/store/store.h"

namespace slog {
namespace {

// The saves' folder is the IndexedDB database's name: it never changes with a build, so a new
// build of the page finds the progress of the old one.
constexpr const char* kSaves = "/slogmire";
constexpr const char* kAssets = "/assets";

// As the desktop says it when a second game starts on a store in use.
std::string store_in_use(const std::string& store) {
    return "store \"" + store +
           "\" is in use: another game holds it (in another tab or window of this browser); "
           "close that game first";
}

// The store opener of the setup, with each write copied to IndexedDB before it returns.
void persist_writes(RunnerConfig& cfg) {
    auto open = cfg.open_store;
    cfg.open_store = [open](std::vector<std::string>& errors) {
        std::shared_ptr<Store> store = open(errors);
        if (auto* file = dynamic_cast<SqliteStore*>(store.get())) {
            std::string path = file->path().string();
            file->set_persist([path] { web::persist(path); });
            // Opening may have created the file or set an unreadable one aside.
            web::persist(path);
        }
        return store;
    };
}

int refuse(const std::string& why, bool runner) {
    std::cerr << "slogmire: " << why << std::endl;
    if (runner) {
        web::exit_run(2);
    } else {
        web::message(why);
    }
    return 2;
}

}  // namespace
}  // namespace slog

int main() {
    using namespace slog;
    // Frames are paced by the page (animation frames, slices of a script): SDL must never
    // pause the program itself.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    const bool runner = web::runner_mode();
    const std::string store = std::string(kSaves) + "/store.db";

    if (!web::lock_store()) return refuse(store_in_use(store), runner);
    try {
        web::mount_saves(kSaves);
    } catch (const std::exception& e) {
        return refuse(e.what(), runner);
    }

    HostOptions o;
    o.mode = HostOptions::Mode::Window;
    o.assets = kAssets;
    o.store = store;
    WindowPlatform platform;
    std::optional<web::Continuation> goes_on;
    if (runner) {
        std::string name = web::run_name();
        if (name.empty() || name.find('/') != std::string::npos) name = "script.txt";
        if (std::string sub = web::run_assets(); !sub.empty()) {
            o.assets = o.assets / sub;
            // The game's font lives with the main assets only.
            std::error_code ec;
            if (!std::filesystem::exists(o.assets / "fonts"))
                std::filesystem::create_directory_symlink(std::string(kAssets) + "/fonts",
                                                          o.assets / "fonts", ec);
        }
        std::filesystem::create_directories("/run");
        std::filesystem::path script = std::filesystem::path("/run") / name;
        std::ofstream(script, std::ios::binary) << web::run_script();
        o.script = script;
        o.trace = "/dev/slogtrace";
        if (auto text = web::take_continuation()) {
            try {
                web::Continuation c = web::continuation_from_json(*text);
                if (c.script == name) goes_on = std::move(c);
            } catch (const std::exception& e) {
                return refuse(e.what(), runner);
            }
        }
    }
    if (!runner && web::play_trace()) o.trace = "/dev/slogtrace";
    platform.configure = [runner, &o](RunnerConfig& cfg) {
        persist_writes(cfg);
        if (!runner) return;
        // A relaunch is a new process: the page is loaded anew and goes on where this left.
        std::string name = o.script->filename().string();
        cfg.on_relaunch = [name](Runner& r) {
            web::Continuation c;
            c.script = name;
            c.next = r.command_index() + 1;
            c.carried = r.carried();
            web::save_continuation(web::to_json(c));
            web::reload();
        };
    };
    if (goes_on) {
        platform.first_command = goes_on->next;
        platform.before_launch = [&goes_on](Runner& r) { r.take_up(std::move(goes_on->carried)); };
    }
    int code = run_window(o, platform);
    if (runner) {
        web::exit_run(code);
    } else if (code == 0) {
        web::quit();  // the page's "thanks for playing"; a refusal's message stays up
    }
    return code;
}
