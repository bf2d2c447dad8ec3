/*
 * Turns the command line into a HostOptions value and finds the paths the program depends on: the
 * assets folder, the window program and size-limited input files. Parsing has two stages: a loop
 * collects options and a command, then checks on the whole combination settle the mode. Wrong
 * usage is thrown as std::invalid_argument and unreadable input as std::runtime_error, which
 * leaves the reporting to the caller.
 */
#include "host/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/engine/numbers.h"

#ifndef SLOG_ASSETS
// Used when the build defines no path. It is relative, so it resolves against the working
// directory.
#define SLOG_ASSETS "assets"
#endif
#ifndef SLOG_VERSION
#define SLOG_VERSION "unknown"
#endif

namespace slog {

const char* const kVersion = SLOG_VERSION;

const char* const kUsage =
    "usage: slogmire [--headless | --window] [--script FILE] [--store FILE]\n"
    "                [--settings FILE] [--trace FILE|-] [--seconds S] [--assets DIR]\n"
    "       slogmire check [--assets DIR]\n"
    "       slogmire scene-info NAME [--assets DIR]\n"
    "       slogmire --reset-progress [--yes] [--store FILE]\n"
    "       slogmire --help | --version\n";

// Kept in step with packaging/slogmire.6.
const char* const kHelp =
    "slogmire: an off-road truck game. Without options it opens the game's window.\n"
    "\n"
    "usage: slogmire [--headless | --window] [--script FILE] [--store FILE]\n"
    "                [--settings FILE] [--trace FILE|-] [--seconds S] [--assets DIR]\n"
    "       slogmire check [--assets DIR]\n"
    "       slogmire scene-info NAME [--assets DIR]\n"
    "       slogmire --reset-progress [--yes] [--store FILE]\n"
    "       slogmire --help | --version\n"
    "\n"
    "Options (each value also as --option=VALUE):\n"
    "  --window            open the game's window (the default)\n"
    "  --headless          run the game without a window, as fast as it goes, until\n"
    "                      it quits or --seconds pass\n"
    "  --script FILE       play the script FILE (headless unless --window is\n"
    "                      given); exit 0 when it ends, 1 when an expectation\n"
    "                      fails, 2 when the script is wrong\n"
    "  --store FILE        keep the progress in FILE instead of the default place\n"
    "  --settings FILE     read links, ad units and consent settings from FILE\n"
    "  --trace FILE|-      write what the game does, one event a line, to FILE, or\n"
    "                      to standard output for -\n"
    "  --seconds S         stop after S seconds of play (0 to 1000000)\n"
    "  --assets DIR        the game's scenes, sounds and settings (a folder with\n"
    "                      scenes/)\n"
    "  --reset-progress    clear the saved progress (coins, levels, vehicles); the\n"
    "                      privacy acceptance and the music and control choices\n"
    "                      stay. Asks first on a terminal; refuses while a game\n"
    "                      runs on the store\n"
    "  --yes               with --reset-progress: do not ask (needed without a\n"
    "                      terminal)\n"
    "  --help, -h          this text\n"
    "  --version           the game's version\n"
    "  check               validate every scene file and its controller fields;\n"
    "                      exit 1 and list the problems on standard error when\n"
    "                      there are any\n"
    "  scene-info NAME     list a scene's objects and every controller field\n"
    "\n"
    "Scripts and settings files larger than 16 MiB are refused. Errors go to\n"
    "standard error, also those the trace records. Exit status 2: a wrong command\n"
    "line, a file that cannot be read or written, or a store that another game\n"
    "holds.\n"
    "\n"
    "Environment:\n"
    "  XDG_DATA_HOME       where the progress is kept (an absolute path; default\n"
    "                      ~/.local/share)\n"
    "  XDG_CONFIG_HOME     where the window keeps its own settings (an absolute\n"
    "                      path; default ~/.config)\n"
    "  HOME                the home folder, for the defaults above\n"
    "  SLOG_ASSETS_DIR     the assets folder, instead of the one beside the program\n"
    "  SLOG_GL             'gles' draws with OpenGL ES instead of desktop OpenGL\n"
    "  SDL_VIDEODRIVER     SDL's video driver ('offscreen' needs no display)\n"
    "  SDL_AUDIODRIVER     SDL's audio driver ('dummy' needs no sound card)\n"
    "\n"
    "Files:\n"
    "  $XDG_DATA_HOME/slogmire/store.db\n"
    "                      the progress, for the window and headless runs alike;\n"
    "                      beside it store.db.lock (one game at a time), SQLite's\n"
    "                      store.db-wal and store.db-shm, and store.db.corrupt when\n"
    "                      a file that could not be read was set aside\n"
    "  $XDG_DATA_HOME/Slogmire/Slogmire/store.db\n"
    "                      where the window kept the progress before; moved to the\n"
    "                      place above once (kept beside it as store.db.old-place\n"
    "                      if both exist)\n"
    "  $XDG_CONFIG_HOME/slogmire/window.conf\n"
    "                      the window's master volume, full screen and size, kept\n"
    "                      between runs (never read or written by a script)\n"
    "  ASSETS              'assets' beside the program, else\n"
    "                      ../share/games/slogmire beside it\n"
    "                      (/usr/share/games/slogmire when installed)\n"
    "  ASSETS/settings.json, ASSETS/settings-desktop.json\n"
    "                      the settings of headless runs and of the window\n";

// The environment variable wins, then the folders around the executable, then the built-in path.
// Neither the variable's folder nor the built-in one is checked here, so a wrong one shows up only
// when something reads from it.
std::filesystem::path default_assets_dir() {
    // A variable set to an empty string counts as unset.
    if (const char* env = std::getenv("SLOG_ASSETS_DIR"); env && *env) return env;
    // Beside the executable, so the game runs wherever it was built or unpacked: the build
    // tree links its assets next to the binary; installed, /usr/games/slogmire finds
    // /usr/share/games/slogmire.
    std::error_code ec;
    // /proc/self/exe is Linux's link to the running binary, so the search does not depend on the
    // working directory. With the error_code overload a failure falls through to the built-in path
    // instead of throwing.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // A candidate counts only if it holds scenes/build_order.txt, so an unrelated folder named
        // assets is passed over. From /usr/libexec/slogmire the third one climbs two levels to
        // /usr and normalises to /usr/share/games/slogmire.
        std::filesystem::path dir = exe.parent_path();
        // The third is the window program's view from /usr/libexec/slogmire.
        for (const auto& candidate : {dir / "assets", dir / ".." / "share" / "games" / "slogmire",
                                      dir / ".." / ".." / "share" / "games" / "slogmire"})
            if (std::filesystem::is_regular_file(candidate / "scenes" / "build_order.txt", ec))
                return candidate.lexically_normal();
    }
    return SLOG_ASSETS;
}

// Prefers a window program next to this one, then names the installed place: from /usr/games that
// is /usr/libexec/slogmire/slogmire-window. The second path is returned without a check, so a
// missing program shows only when the caller tries to run it.
std::filesystem::path window_program() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path dir = ec ? std::filesystem::path(".") : exe.parent_path();
    std::filesystem::path beside = dir / "slogmire-window";
    if (std::filesystem::is_regular_file(beside, ec)) return beside;
    return (dir / ".." / "libexec" / "slogmire" / "slogmire-window").lexically_normal();
}

std::string read_input_file(const std::filesystem::path& file) {
    std::error_code ec;
    // On Linux a folder can open as a stream and fail only when read, so it is refused first, with
    // a clearer message.
    if (std::filesystem::is_directory(file, ec))
        throw std::runtime_error(file.string() + ": is a folder, not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    std::string text;
    char buf[1 << 16];
    // The last chunk is usually short, which makes read fail while gcount is still positive;
    // testing both keeps that tail. A file of 100000 bytes gives 65536, then 34464 with the stream
    // failed, then 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk rather than from the file's size, so an input with no known
        // size, such as a pipe, also stops within one buffer of the limit.
        if (text.size() > kMaxInputFileBytes)
            throw std::runtime_error(file.string() + ": larger than 16 MiB; not a file of ours");
    }
    // The loop ends alike at the end of the file and on a read error; badbit is what tells a
    // broken read from a complete one.
    if (in.bad()) throw std::runtime_error(file.string() + ": cannot be read");
    return text;
}

// Expects the arguments without the program name. An option given twice keeps its last value. The
// default assets folder is filled in first, so --assets simply replaces it.
HostOptions parse_command_line(const std::vector<std::string>& args) {
    HostOptions o;
    o.assets = default_assets_dir();
    bool headless = false, window = false, reset = false;
    // Empty until a command word, --help or --version is seen. Once it is set, a further "check"
    // or "scene-info" no longer matches its branch and ends as an unknown argument.
    std::optional<HostOptions::Mode> command;
    auto quoted = [](const std::string& s) { return "'" + s + "'"; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        // --opt=value; the value is then whatever follows, even if it starts with "-".
        std::optional<std::string> inline_value;
        // Only arguments with two dashes are split, and at the first "=", so --store=a=b gives the
        // value a=b. What stays in `a` is the bare option name that the comparisons and messages
        // below use.
        if (auto eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
            inline_value = a.substr(eq + 1);
            a.resize(eq);
        }
        // Taking a separate value advances i, so the loop does not read that value as an option.
        // Call it once per option: a second call would swallow the following argument.
        auto value = [&]() -> std::string {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            // This is a reference into args, so looking at the value does not consume it. A lone
            // "-" passes the test below, as --trace needs for standard output.
            const std::string& v = args[i + 1];
            // "--store --trace t" is a forgotten value, not a file named "--trace".
            if (v.starts_with("--") || v == "-h")
                throw std::invalid_argument(a + " needs a value, not the option " + quoted(v) +
                                            " (a file of that name is ./" + v + ")");
            return args[++i];
        };
        // An empty name would not fail on its own: SQLite, for one, takes "" as a temporary
        // database, so a run would report durable writes that are gone when it ends.
        auto file = [&](bool folder_ok = false) {
            std::string v = value();
            if (v.empty()) throw std::invalid_argument(a + " needs a file name, not an empty one");
            std::error_code ec;
            // Only an existing folder is refused. A path that does not exist passes and is left to
            // whatever opens it later.
            if (!folder_ok && std::filesystem::is_directory(v, ec))
                throw std::invalid_argument(a + " needs a file, and " + quoted(v) + " is a folder");
            return v;
        };
        // Makes --headless=no an error instead of quietly treating it as --headless.
        auto flag = [&] {
            if (inline_value) throw std::invalid_argument(a + " takes no value");
        };
        if (a == "--headless") {
            flag();
            headless = true;
        } else if (a == "--window") {
            flag();
            window = true;
        } else if (a == "--script") {
            o.script = file();
        } else if (a == "--store") {
            o.store = file();
        } else if (a == "--settings") {
            o.settings = file();
        } else if (a == "--trace") {
            o.trace = file();
        } else if (a == "--assets") {
            o.assets = file(true);
        } else if (a == "--seconds") {
            const std::string v = value();
            double s = 0;
            // Text after the number, as in 10s, leaves p short of the end and is refused. NaN
            // compares false against both bounds, so isfinite has to catch it.
            auto [p, ec] = parse_number(v.data(), v.data() + v.size(), s);
            if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(s) || s < 0 ||
                s > kMaxRunSeconds)
                throw std::invalid_argument(
                    "--seconds needs a number of seconds from 0 to 1000000, not " + quoted(v));
            o.seconds = s;
        } else if (a == "--reset-progress") {
            flag();
            reset = true;
        } else if (a == "--yes") {
            flag();
            o.yes = true;
        } else if (a == "--help" || a == "-h") {
            flag();
            command = HostOptions::Mode::Help;
        } else if (a == "--version") {
            flag();
            // Help wins in either order: after --help this leaves the command alone, and a later
            // --help overwrites Version.
            if (command != HostOptions::Mode::Help) command = HostOptions::Mode::Version;
        } else if (!command && a == "check") {
            command = HostOptions::Mode::Check;
        } else if (!command && a == "scene-info") {
            command = HostOptions::Mode::SceneInfo;
            if (i + 1 >= args.size()) throw std::invalid_argument("scene-info needs a scene name");
            o.scene = args[++i];
        } else {
            // Quotes args[i] rather than `a`, because `a` may have lost its "=value" part and the
            // message should show what was typed.
            throw std::invalid_argument("unknown argument " + quoted(args[i]));
        }
    }
    // Answered before the combination checks, so --help works even beside options that exclude
    // each other. Errors found inside the loop, such as an unknown argument, have already been
    // thrown by now.
    if (command == HostOptions::Mode::Help || command == HostOptions::Mode::Version) {
        o.mode = *command;
        return o;
    }
    if (headless && window)
        throw std::invalid_argument("--headless and --window exclude each other");
    // Settled before the --yes check below, which would otherwise refuse the one use --yes has.
    if (reset) {
        if (command || headless || window || o.script || o.trace || o.seconds || o.settings)
            throw std::invalid_argument(
                "--reset-progress goes only with --store and --yes (it plays nothing)");
        o.mode = HostOptions::Mode::ResetProgress;
        return o;
    }
    if (o.yes) throw std::invalid_argument("--yes goes only with --reset-progress");
    // The order sets the precedence. A command comes first; --window beats the headless default of
    // a script, so --script f opens no window but --script f --window does. With none of these,
    // the mode keeps the value HostOptions starts with.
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
