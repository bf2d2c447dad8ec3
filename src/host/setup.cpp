#include "host/setup.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "host/settings.h"

namespace slog {

std::shared_ptr<Store> open_store_file(const std::filesystem::path& file,
                                       std::vector<std::string>& errors) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    auto on_error = [&errors](const std::string& e) { errors.push_back(e); };
    return std::shared_ptr<Store>(SqliteStore::open(file, on_error));
}

std::unique_ptr<HostSetup> make_host_setup(const HostOptions& o) {
    auto s = std::make_unique<HostSetup>();
    register_all_classes(s->classes);
    RunnerConfig& c = s->config;
    c.classes = &s->classes;
    c.scenes_dir = o.scenes_dir();
    c.settings = default_settings();
    if (o.settings)
        c.settings = read_settings_file(*o.settings);
    else if (auto f = o.assets / "settings.json"; std::filesystem::exists(f))
        c.settings = read_settings_file(f);
    std::filesystem::path store = o.store ? *o.store : default_store_path();
    c.open_store = [store](std::vector<std::string>& errors) {
        return open_store_file(store, errors);
    };
    if (o.trace) {
        s->trace = std::make_unique<FileTraceSink>(*o.trace);
        c.out = s->trace.get();
    }
    c.hooks = game_hooks();
    return s;
}

int run_headless_host(const HostOptions& o) {
    std::unique_ptr<HostSetup> setup;
    Script script;
    try {
        if (o.script) {
            std::ifstream in(*o.script, std::ios::binary);
            if (!in) throw std::runtime_error(o.script->string() + ": cannot be read");
            std::ostringstream text;
            text << in.rdbuf();
            try {
                script = parse_script(text.str(), o.script->filename().string());
            } catch (const ScriptError& e) {
                // Named as the run-time failures name it: by the script's own name.
                std::cerr << o.script->filename().string() << ":" << e.line << ": " << e.what()
                          << "\n";
                return 2;
            }
        }
        setup = make_host_setup(o);
    } catch (const std::exception& e) {
        std::cerr << "slogmire: " << e.what() << "\n";
        return 2;
    }
    Runner runner(setup->config);
    try {
        runner.launch();
    } catch (const std::exception& e) {
        std::cerr << "slogmire: " << e.what() << "\n";
        return 2;
    }
    if (o.script) return runner.run_script(script);
    runner.run_headless(o.seconds);
    return 0;
}

}  // namespace slog
