/*
 * Turns the command-line options into a runner configuration and plays it without a window. The
 * configuration holds plain pointers into the setup object that owns the class table and trace, so
 * the setup must outlive the runner.
 */
#include "host/setup.h"

#include <iostream>

#include "host/settings.h"

namespace slog {

std::unique_ptr<HostSetup> make_host_setup(const HostOptions& o) {
    auto s = std::make_unique<HostSetup>();
    register_all_classes(s->classes);
    RunnerConfig& c = s->config;
    c.classes = &s->classes;
    c.scenes_dir = o.scenes_dir();
    c.settings = default_settings();
    // A file named on the command line wins; otherwise settings.json in the assets folder is used
    // if it exists, and failing that the defaults stand.
    if (o.settings)
        c.settings = read_settings_file(*o.settings);
    else if (auto f = o.assets / "settings.json"; std::filesystem::exists(f))
        c.settings = read_settings_file(f);
    s->store = std::make_shared<StoreClaim>(o.store);
    c.open_store = [claim = s->store](std::vector<std::string>& errors) {
        return claim->open(errors);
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
            std::string text = read_input_file(*o.script);
            // Caught apart from other errors because only ScriptError carries a line number.
            try {
                script = parse_script(text, o.script->filename().string());
            } catch (const ScriptError& e) {
                // Named as the run-time failures name it: by the script's own name.
                std::cerr << o.script->filename().string() << ":" << e.line << ": " << e.what()
                          << "\n";
                return 2;
            }
        }
        setup = make_host_setup(o);
        setup->store->claim(std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "slogmire: " << e.what() << "\n";
        return 2;
    }
    // Declared after setup, so it is destroyed first, while the configuration's pointers still
    // hold.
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
