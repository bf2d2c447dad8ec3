// The `slogmire` binary: the desktop game, its headless runner, `check`, `scene-info` and the
// progress reset. Built twice: `slogmire` itself links no window, audio or display library, so
// a headless run starts without loading them, and hands the window to `slogmire-window` (the
// same program with the window linked in) by running it in its place.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "host/game_classes.h"
#include "host/options.h"
#include "host/save_place.h"
#include "host/setup.h"
#include "host/tools.h"
#include "platform/engine/class_desc.h"

int main(int argc, char** argv) {
    using namespace slog;
    HostOptions o;
    try {
        o = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "slogmire: " << e.what() << "\n" << kUsage << "(slogmire --help explains)\n";
        return 2;
    }
    switch (o.mode) {
        case HostOptions::Mode::Help:
            std::cout << kHelp;
            return 0;
        case HostOptions::Mode::Version:
            std::cout << "slogmire " << kVersion << "\n";
            return 0;
        case HostOptions::Mode::ResetProgress:
            return run_reset_progress(o.store, o.yes, ::isatty(STDIN_FILENO) == 1, std::cin,
                                      std::cout, std::cerr);
        case HostOptions::Mode::Check:
        case HostOptions::Mode::SceneInfo: {
            ClassRegistry classes;
            register_all_classes(classes);
            if (o.mode == HostOptions::Mode::Check)
                return run_check(classes, o.scenes_dir(), std::cout, std::cerr);
            return run_scene_info(classes, o.scenes_dir(), o.scene, std::cout, std::cerr);
        }
        case HostOptions::Mode::Headless:
            return run_headless_host(o);
        case HostOptions::Mode::Window:
#if defined(SLOG_HAVE_WINDOW)
            return run_window(o);
#elif defined(SLOG_WINDOW_PROGRAM)
        {
            std::filesystem::path program = window_program();
            ::execv(program.c_str(), argv);  // returns only when it could not run
            std::cerr << "slogmire: cannot run the window program " << program.string() << ": "
                      << std::strerror(errno) << "\n";
            return 2;
        }
#else
            std::cerr << "slogmire: this build has no window; run it with --headless or "
                         "--script FILE\n";
            return 2;
#endif
    }
    return 2;
}
