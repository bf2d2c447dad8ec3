/*
 * Runs script texts through a Runner over small fixture scenes and checks the exit code, the trace
 * lines and the simulated clock. The fixture owns the class registry, store, hooks and error
 * stream; start() builds and launches a runner from them, and play() parses a text and runs it,
 * launching first if there is no runner yet. The runner stays between plays, so a second script
 * goes on at the time where the first one stopped. A different store or set of hooks must be in
 * place before the launch to be used by it. A Ticker in the scene supplies timed log lines,
 * operations and relaunch requests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host/runner.h"
#include "platform/engine/platform_classes.h"

namespace slog {
namespace {

// The fixture scenes' controller: a sequence with two steps and a few operations.
class Ticker : public Cloneable<Ticker, Behaviour> {
  public:
    // These names are what the scripts use, as in "Ticker.items[1]" or "call Ticker.Add 4". Beat
    // must be registered as well, since start_sequence looks it up by name.
    static void describe(ClassBuilder<Ticker>& b) {
        b.field("items", &Ticker::items)
            .field("panel", &Ticker::panel)
            .field("unset", &Ticker::unset)
            .op("Poke", &Ticker::Poke)
            .op("Add", &Ticker::Add)
            .op("Again", &Ticker::Again)
            .seq("Beat", &Ticker::Beat);
    }
    RefList<Object> items;
    // No object is assigned to unset, which lets a test ask for a field that exists but refers to
    // nothing.
    Ref<Object> panel, unset;
    void start() override { start_sequence("Beat"); }
    // Logs at 0.25 s and 0.35 s after it is started, then ends. Many expected times in the tests
    // below come from these two waits.
    Seq Beat() {
        co_await wait(0.25);
        runtime().log("tick");
        co_await wait(0.1);
        runtime().log("tock");
    }
    void Poke() { runtime().log("poked"); }
    void Add(int n) { runtime().log("add " + std::to_string(n)); }
    // This only makes the request; the runner carries it out afterwards, between commands or
    // frames.
    void Again() { runtime().device().relaunch(); }
    void update() override {
        if (runtime().frame_count() != again_at) return;
        // Cleared before asking, because the static value outlives this object: a new run reaching
        // the same frame count would otherwise ask for a relaunch again.
        again_at = -1;
        runtime().device().relaunch();
    }
    static inline int64_t again_at = -1;  // a frame that asks for a relaunch (test set-up)
};

class RunnerTest : public ::testing::Test {
  protected:
    RunnerTest() {
        register_platform_classes(classes);
        register_class<Ticker>(classes, "Ticker");
    }
    Runner& start() {
        RunnerConfig c;
        c.classes = &classes;
        // The scenes are found beside this source file, so the tests do not depend on the folder
        // they are run from.
        c.scenes_dir = std::filesystem::path(__FILE__).parent_path() / "scenes";
        // Hands out the same store at each opening, which is how values last from one run to the
        // next. It reads the member when called, so a test may replace the store before launching.
        c.open_store = [this](std::vector<std::string>&) { return store; };
        c.hooks = hooks;
        c.err = &err;
        runner = std::make_unique<Runner>(std::move(c));
        runner->launch();
        return *runner;
    }
    // Returns the script's exit code. The name s.txt is what error messages put in front of the
    // line number.
    int play(const std::string& text) {
        if (!runner) start();
        return runner->run_script(parse_script(text, "s.txt"));
    }
    // Compares the whole line, including the time at its start, so "0.250 log tick" also checks
    // when the tick came.
    bool traced(const std::string& line) const {
        for (auto& l : runner->trace_lines())
            if (l == line) return true;
        return false;
    }

    // The registry, store and error stream come before the runner, which uses them; members are
    // destroyed in reverse order, so the runner goes first.
    ClassRegistry classes;
    std::shared_ptr<Store> store = std::make_shared<MemoryStore>();
    GameHooks hooks;
    std::ostringstream err;
    std::unique_ptr<Runner> runner;
};

TEST_F(RunnerTest, FramesLandOnWakeUpsAndOnTheEndOfAWait) {
    Runner& r = start();
    // The launch frame has no length: the scene starts at T 0.
    EXPECT_EQ(r.clock_us(), 0);
    EXPECT_TRUE(traced("0.000 scene Clock 0"));
    ASSERT_EQ(play("wait 0.3"), 0) << err.str();
    EXPECT_EQ(r.clock_us(), 300000);
    EXPECT_EQ(r.runtime().scaled_us(), 300000);
    EXPECT_TRUE(traced("0.250 log tick"));
    ASSERT_EQ(play("wait 0.05"), 0);
    EXPECT_TRUE(traced("0.350 log tock"));
    // 1/60 s frames in between: 0.25 s is the 15th frame boundary cut short.
    EXPECT_EQ(r.runtime().frame_count(), 1 + 15 + 3 + 3);
}

TEST_F(RunnerTest, ResolvesEveryKindOfTarget) {
    Runner& r = start();
    struct Case {
        const char* target;
        const char* path;  // empty: must fail with `error`
        const char* error;
    } cases[] = {
        {"B", "Clock:B", ""},
        {"Panel/Close", "Clock:Panel/Close", ""},
        {"tag:Player", "Clock:Truck", ""},
        {"Ticker.panel", "Clock:Panel", ""},
        {"Ticker.items[1]", "Clock:B", ""},
        {"Nope", "", "no object 'Nope' in scene Clock"},
        {"Panel/Nope", "", "no object 'Panel/Nope'"},
        {"tag:Finish", "", "no active object tagged 'Finish'"},
        {"Ticker.nope", "", "Ticker has no field 'nope'"},
        {"Ticker.items[2]", "", "Ticker.items[2]"},
        {"Ticker.items[x]", "", "bad index"},
        {"Ticker.unset", "", "Ticker.unset refers to no object"},
        {"UIText.text", "", "refers to no object"},
        {"Button.onClick", "", "no live Button"},
    };
    // Only inactive Buttons are left once Open and Locked go away.
    r.runtime().find("Open")->set_active(false);
    // Open is already off; Panel/Close remains, but its parent is inactive, so "Button.onClick"
    // has no live button to start from.
    r.runtime().find("Locked")->set_active(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        try {
            Object& o = r.resolve(c.target);
            // Also catches a target that should have failed: a row without a path cannot match the
            // path of a resolved object.
            EXPECT_EQ(o.path(), c.path);
        } catch (const ScriptFailure& f) {
            EXPECT_STREQ(c.path, "");
            // A target that cannot be resolved is an error in the script, code 2, not a failed
            // expectation, code 1.
            EXPECT_EQ(f.code, 2);
            EXPECT_NE(std::string(f.what()).find(c.error), std::string::npos) << f.what();
        }
    }
}

TEST_F(RunnerTest, ExitCodesNameTheScriptLine) {
    // Code 0 is a script that ran through, 1 an expectation or wait that was not met or a scene
    // that failed to load, and 2 a command that could not be carried out. A missing object gives 2
    // at the end of a wait-until, yet the wait goes on until then: "Only" is absent until Second
    // has loaded.
    struct Case {
        const char* script;
        int code;
        // Need only be contained in the error output. For the distance rows the limit itself still
        // counts as near: 5 passes with 5 and fails with 4.99.
        const char* message;
    } cases[] = {
        {"expect scene Clock\nexpect text Label Hello there\nexpect active Panel false", 0, ""},
        {"press Open\nexpect active Panel/Close true\npress Panel/Close\nexpect active Panel false",
         0, ""},
        {"load Second\nexpect scene Clock\nwait 0.01\nexpect scene Second", 0, ""},
        {"load Second\nwait-until active Only true 1", 0, ""},
        {"wait-until active Only true 0.5", 2,
         "s.txt:1: wait-until active Only true 0.5: no object"},
        {"wait-until trace tock 1\nexpect store Coins 0\nstore Coins 7\nexpect store Coins 7", 0,
         ""},
        {"expect near A B 5\nexpect near A B 4.99", 1,
         "s.txt:2: expect near A B 4.99: found distance 5"},
        {"\n# no\nexpect text Label Hello", 1,
         "s.txt:3: expect text Label Hello: found text 'Hello there'"},
        {"expect scene Second", 1, "s.txt:1: expect scene Second: found scene Clock"},
        {"expect trace tock", 1, "found no such trace line"},
        {"wait 0.4\nexpect no-trace tick", 1,
         "s.txt:2: expect no-trace tick: found trace line '0.250 log tick'"},
        {"wait-until scene Second 0.5", 1,
         "s.txt:1: wait-until scene Second 0.5: not within 0.5 s"},
        {"expect timescale 0", 1, "found timescale 1"},
        {"expect drag tag:Player 0.5", 1, "found drag 0.01"},
        {"press Panel/Close", 2,
         "s.txt:1: press Panel/Close: button Clock:Panel/Close is not active"},
        {"press Locked", 2, "is not interactable"},
        {"press Label", 2, "Clock:Label has no Button"},
        {"press Ghost", 2, "no object 'Ghost'"},
        {"call Ticker.Nope", 2, "Ticker has no operation 'Nope'"},
        {"call Ticker.Add", 2, "Ticker.Add needs an integer argument"},
        {"call Ticker.Poke 1", 2, "Ticker.Poke takes no argument"},
        {"call Camera.Render", 2, "Camera has no operation"},
        {"call Nobody.Run", 2, "unknown class 'Nobody'"},
        {"zone enter Label", 2, "not a trigger zone"},
        {"load Nowhere", 2, "not in the build order"},
        // The old scene stays, but a scene that cannot load fails the script where it happens.
        {"load Broken\nwait 0.1\nexpect scene Clock", 1,
         "s.txt:2: wait 0.1: scene 'Broken' could not be loaded: "},
        {"select mission 2", 2, "no carried selections"},
        {"screenshot shot.png", 2, "needs the window"},
        {"key down Escape", 2, "key needs the window"},
        {"window size 800 600", 2, "window size needs the window"},
        {"expect layout", 2, "needs the window"},
        {"window focus off", 2, "window focus needs the window"},
        {"window minimise", 2, "window minimise needs the window"},
        {"pad down a", 2, "pad needs the window"},
        {"pad axis leftx 1", 2, "pad needs the window"},
        {"touch down 1 Canvas", 2, "touch needs the window"},
        {"tilt 10", 2, "tilt needs the window"},
        {"autopilot 5 pad", 2, "autopilot by the pad needs the window"},
        {"autopilot 5 touch", 2, "autopilot by touch needs the window"},
        {"expect focus Canvas", 2, "expect focus needs the window"},
        {"wait-until focus Canvas 1", 2, "expect focus needs the window"},
        {"expect text Panel x", 2, "Clock:Panel has no UIText"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each row gets a new runner with its clock at 0, but the store is shared by the whole
        // table. After the row that stores Coins 7, a later row would find 7 there.
        runner.reset();
        // Emptied so that a message left by an earlier row cannot satisfy this one.
        err.str("");
        EXPECT_EQ(play(c.script), c.code);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

TEST_F(RunnerTest, CommandsReachTheGame) {
    std::vector<std::string> selected;
    // Set before play() launches the runner, because start() copies the hooks into the config.
    hooks.select = [&](Runtime&, const std::string& kind, int n) {
        selected.push_back(kind + " " + std::to_string(n));
    };
    // Nothing in this script waits, so its commands run at time 0 and their trace lines start with
    // 0.000.
    ASSERT_EQ(play("call Ticker.Add 4\n"
                   "call Ticker.Beat\n"
                   "select vehicle 2\n"
                   "zone enter Zone\n"
                   "zone leave Zone\n"
                   "network off\n"
                   "app background\n"
                   "pointer down\n"
                   "pointer move 2.5\n"),
              0)
        << err.str();
    Runtime& rt = runner->runtime();
    EXPECT_TRUE(traced("0.000 log add 4"));
    // One Beat was started by the scene and one by the call; both are still in their first wait.
    EXPECT_EQ(rt.running_sequences(), 2u);
    EXPECT_EQ(selected, std::vector<std::string>{"vehicle 2"});
    EXPECT_TRUE(traced("0.000 enter Clock:Truck Clock:Zone"));
    EXPECT_TRUE(traced("0.000 leave Clock:Truck Clock:Zone"));
    EXPECT_FALSE(rt.device().network_reachable());
    EXPECT_TRUE(rt.app_paused());
    EXPECT_TRUE(rt.input().pointer_down);
    EXPECT_EQ(rt.input().mouse_x, 2.5f);
    // Edges and the axis last one frame; holding goes on.
    ASSERT_EQ(play("wait 0.01"), 0);
    EXPECT_FALSE(rt.input().pointer_down);
    EXPECT_TRUE(rt.input().pointer_held);
    EXPECT_EQ(rt.input().mouse_x, 0);
}

TEST_F(RunnerTest, DriveHoldsTheInputThenLetsGo) {
    ASSERT_EQ(play("drive 1 0 2"), 0) << err.str();
    Object& truck = *runner->runtime().find("Truck");
    // From rest, 6 m/s² for 2 s covers about 12 m, so the bound of 5 leaves room for drag and for
    // where the truck stands at first.
    float z = truck.position().z;
    EXPECT_GT(z, 5.0f);  // 6 m/s² for 2 s
    // The throttle must be back at 0 when the command returns, or the truck would go on
    // accelerating in the next one.
    EXPECT_EQ(runner->runtime().input().throttle, 0);
    EXPECT_EQ(runner->clock_us(), 2000000);
}

TEST_F(RunnerTest, RelaunchKeepsTheStoreAndTheClock) {
    ASSERT_EQ(play("store Coins 5\n"
                   "wait 1\n"
                   "relaunch\n"
                   "expect store Coins 5\n"
                   "wait 0.25\n"),
              0)
        << err.str();
    EXPECT_TRUE(traced("0.000 store Coins 5"));
    EXPECT_TRUE(traced("1.000 scene Clock 0"));
    // The new run starts its own Beat at 1 s, so its tick comes at 1.250, while the trace goes on
    // with the runner's clock.
    EXPECT_TRUE(traced("1.250 log tick"));
    EXPECT_EQ(runner->clock_us(), 1250000);
}

// A relaunch reloads its scene from the runner's cache; another runner has a cache of its own.
TEST_F(RunnerTest, ARelaunchReadsNoSceneFileAgain) {
    Runner& r = start();
    // Taken after the launch, so it already counts the reading of the first scene.
    std::size_t reads = r.load_cache().reads();
    // Makes sure reads are counted at all; with a count stuck at 0 the comparisons below would
    // prove nothing.
    EXPECT_GE(reads, 1u);
    ASSERT_EQ(play("relaunch\nwait 0.1\n"), 0) << err.str();
    EXPECT_EQ(r.load_cache().reads(), reads);
    // Moved out rather than destroyed, so both runners are alive and the second one's reads can be
    // shown not to change the first one's count.
    auto first = std::move(runner);
    start();
    EXPECT_EQ(runner->load_cache().reads(), reads);
    EXPECT_EQ(first->load_cache().reads(), reads);
}

TEST_F(RunnerTest, TheGameAsksForARelaunchAndGetsItBetweenFramesOrCommands) {
    // Asked by a command: the next line already sees the new run.
    ASSERT_EQ(play("wait 0.5\n"
                   "call Ticker.Again\n"
                   "expect trace 0.500 scene Clock 0\n"),
              0)
        << err.str();
    // Asked during a frame: that frame ends the run, the next one belongs to the new run.
    Ticker::again_at = 3;
    // The launch frame counts as 1, so count 3 is met in the second frame of this wait, at 0.5 +
    // 2/60 = 0.533 s. The wait goes on over the relaunch and ends at 0.6 s.
    ASSERT_EQ(play("wait 0.1"), 0) << err.str();
    EXPECT_TRUE(traced("0.533 scene Clock 0"));  // the second frame of 1/60 s
    EXPECT_EQ(runner->clock_us(), 600000);
    // The request must be used up by the relaunch; if it stayed set, the new run would be
    // relaunched too.
    EXPECT_FALSE(runner->runtime().device().relaunch_requested());
}

// The trace may go to a file nobody reads, or nowhere: errors reach the error stream as well.
TEST_F(RunnerTest, ErrorLinesReachTheErrorStreamWithRepeatsHeldBack) {
    Runner& r = start();  // no trace output configured
    // Counts how often a text occurs in the error stream so far. Nothing is cleared in this test,
    // so the counts are running totals.
    auto shown = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = err.str().find(text, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    // Of five equal errors three are shown and two held back; a different text has its own count
    // and is shown at once.
    for (int i = 0; i < 5; ++i) r.runtime().log_error("store write failed");
    r.runtime().log_error("scene broken");
    EXPECT_EQ(shown("slogmire: error: store write failed"), 3u) << err.str();
    EXPECT_EQ(shown("repeats are shown once a minute"), 1u);
    EXPECT_EQ(shown("slogmire: error: scene broken\n"), 1u);
    ASSERT_EQ(play("wait 59"), 0);
    // At 59 s the minute is not over, so this one is held back too and the total stays at 3.
    r.runtime().log_error("store write failed");
    EXPECT_EQ(shown("slogmire: error: store write failed"), 3u);
    ASSERT_EQ(play("wait 1.5"), 0);
    r.runtime().log_error("store write failed");
    // At 60.5 s the minute has passed. The four are the two held back at the start, the one at 59
    // s and this one.
    EXPECT_EQ(shown("slogmire: error: store write failed (4 times since last shown)\n"), 1u)
        << err.str();
    // The trace keeps every one.
    std::size_t traced_errors = 0;
    // Five and one at the start, then one at 59 s and one at 60.5 s make 8, whatever the error
    // stream held back.
    for (auto& l : r.trace_lines()) traced_errors += l.find(" error ") != std::string::npos;
    EXPECT_EQ(traced_errors, 8u);
}

// A write the script relies on that did not happen fails the script, at its line.
TEST_F(RunnerTest, AFailedStoreCommandFailsTheScript) {
    // Reads work and give 0 while writes throw. The script's last line would therefore pass if it
    // were reached, so the exit code 1 can come only from the store command.
    struct Full : Store {
        int get_int(std::string_view) const override { return 0; }
        bool has_key(std::string_view) const override { return false; }
        void set_int(std::string_view, int) override { throw StoreError("disk full"); }
        void set_group(std::span<const std::pair<std::string, int>>) override {
            throw StoreError("disk full");
        }
        void keep_only(std::span<const std::string_view>) override {}
    };
    // Replaced before play(), which launches the runner and opens the store through the fixture's
    // member.
    store = std::make_shared<Full>();
    EXPECT_EQ(play("wait 0.1\nstore Coins 7\nexpect store Coins 0"), 1);
    EXPECT_NE(err.str().find("s.txt:2: store Coins 7: store write of Coins failed: disk full"),
              std::string::npos)
        << err.str();
}

// A float must print as the shortest decimal that names it, not as the digits it gets when widened
// to double: 1.2f is "1.2", not 1.2000000476837158. Large values stay free of exponents, as
// 100000000 shows.
TEST(TraceNumbers, ShortestExactDecimal) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {{10, "10"},          {0.5f, "0.5"},           {0.01f, "0.01"}, {0, "0"},
                 {-2.5f, "-2.5"},     {0.1f, "0.1"},           {1500, "1500"},  {1.2f, "1.2"},
                 {0.0003f, "0.0003"}, {100000000, "100000000"}};
    for (const Case& c : cases) EXPECT_EQ(fmt_num(c.v), c.text);
    // Doubles are checked on their own, as their shortest decimal has to be found at double
    // precision.
    EXPECT_EQ(fmt_num(0.1), "0.1");
    EXPECT_EQ(fmt_num(5.2), "5.2");
}

}  // namespace
}  // namespace slog
