// Crash torture: the game plays a script that writes keys and completes levels, and is killed
// with SIGKILL at random moments (some right after it went to the background). After each kill
// every write its trace shows is in the store, no store file was set aside as unreadable, and
// the store's lock was released with the killed game.
// The store file stays from one kill to the next, as a player's would.
//
//   crash_torture SLOGMIRE ASSETS WORK_DIR [KILLS]      (seed: $SLOG_TORTURE_SEED)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/store.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "crash_torture: %s\n", what.c_str());
    std::exit(1);
}

// Run i writes values that grow with i and within the run: a key never goes back, so a store
// value below the last traced one is a lost write.
std::string script(int run) {
    std::ostringstream s;
    int v = run * 100;
    s << "store Run " << run << "\n";
    s << "wait-until scene MainMenu 9\n";
    for (int level = 0; level < 3; ++level) {
        s << "store Key" << level << " " << ++v << "\n";
        s << "select mission " << (run + level) % 10 << "\n";
        s << "load SampleScene\nwait 0.1\n";
        s << "call GamePlay1.Complete_Level\nwait 3.1\n";  // pays: TotalCash grows by 1500
        s << "store Key" << level << " " << ++v << "\n";
        s << "app background\nstore Background " << ++v << "\napp foreground\n";
    }
    s << "store Done " << run << "\n";
    return s.str();
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

pid_t start(const std::string& game, const std::string& assets, const fs::path& dir) {
    pid_t pid = fork();
    if (pid < 0) die("fork failed");
    if (pid == 0) {
        setenv("SLOG_ASSETS_DIR", assets.c_str(), 1);
        std::string sc = (dir / "script.txt").string(), st = (dir / "store.db").string(),
                    tr = (dir / "trace.txt").string();
        // The game's own error output stays out of the test's log (if /dev/null cannot be
        // opened, it goes to the log instead).
        if (!freopen("/dev/null", "w", stderr)) {
        }
        execl(game.c_str(), game.c_str(), "--script", sc.c_str(), "--store", st.c_str(), "--trace",
              tr.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The last traced value of each key.
std::map<std::string, int> traced(const fs::path& trace) {
    std::map<std::string, int> last;
    std::istringstream in(read_file(trace));
    std::string line;
    while (std::getline(in, line)) {
        // "T store KEY VALUE"; a line cut by the kill has no newline and is not counted.
        std::istringstream w(line);
        std::string t, ev, key;
        long long value;
        if (w >> t >> ev >> key >> value && ev == "store") last[key] = static_cast<int>(value);
    }
    return last;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) die("usage: crash_torture SLOGMIRE ASSETS WORK_DIR [KILLS]");
    const std::string game = argv[1], assets = argv[2];
    const fs::path dir = argv[3];
    const int kills = argc > 4 ? std::atoi(argv[4]) : 200;
    unsigned seed = std::random_device{}();
    if (const char* s = std::getenv("SLOG_TORTURE_SEED")) seed = std::strtoul(s, nullptr, 10);
    std::printf("crash_torture: seed %u (SLOG_TORTURE_SEED), %d kills\n", seed, kills);
    std::mt19937 rng(seed);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path trace = dir / "trace.txt";

    // One whole run first: how long a run takes, and that the script plays to its end.
    std::ofstream(dir / "script.txt") << script(0);
    auto t0 = Clock::now();
    int status = 0;
    waitpid(start(game, assets, dir), &status, 0);
    auto whole = Clock::now() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die("the script does not play to its end (status " + std::to_string(status) +
            "); trace in " + trace.string());
    auto whole_us = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
    std::printf("crash_torture: a whole run takes %.3f s\n", whole_us * 1e-6);

    int finished = 0, after_background = 0;
    for (int i = 1; i <= kills; ++i) {
        std::ofstream(dir / "script.txt", std::ios::trunc) << script(i);
        fs::remove(trace);
        pid_t pid = start(game, assets, dir);
        // A quarter of the kills come right after the game went to the background (the first
        // write after it is in the trace); the rest at any moment of the run.
        if (rng() % 4 == 0) {
            int want = 1 + static_cast<int>(rng() % 3);
            auto limit = Clock::now() + std::chrono::seconds(30);
            for (;;) {
                std::string t = read_file(trace);
                int seen = 0;
                for (std::size_t p = 0; (p = t.find(" store Background ", p)) != std::string::npos;
                     ++p)
                    ++seen;
                if (seen >= want || Clock::now() > limit) break;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            ++after_background;
        } else {
            std::uniform_int_distribution<long long> at(0, whole_us * 11 / 10);
            std::this_thread::sleep_for(std::chrono::microseconds(at(rng)));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            if (WEXITSTATUS(status) != 0)
                die("run " + std::to_string(i) + " failed on its own (exit " +
                    std::to_string(WEXITSTATUS(status)) + ")");
            ++finished;
        }

        std::vector<std::string> complaints;
        std::unique_ptr<slog::SqliteStore> store;
        try {
            // Also takes the store's lock: a killed game must not have left it held.
            store = slog::SqliteStore::open(dir / "store.db",
                                            [&](const std::string& e) { complaints.push_back(e); });
        } catch (const slog::StoreError& e) {
            die("run " + std::to_string(i) + ": " + e.what());
        }
        for (auto& e : complaints) die("run " + std::to_string(i) + ": " + e);
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".corrupt") != std::string::npos)
                die("run " + std::to_string(i) +
                    ": a store file was set aside: " + e.path().string());
        for (auto& [key, value] : traced(trace)) {
            if (!store->has_key(key) || store->get_int(key) < value)
                die("run " + std::to_string(i) + ": the trace shows " + key + " " +
                    std::to_string(value) + " but the store has " +
                    (store->has_key(key) ? std::to_string(store->get_int(key)) : "nothing") +
                    " (seed " + std::to_string(seed) + ")");
        }
    }
    std::printf(
        "crash_torture: %d kills (%d right after going to the background, %d runs ended "
        "first), every traced write in the store\n",
        kills, after_background, finished);
    return 0;
}
