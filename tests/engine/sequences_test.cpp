/*
 * Drives one probe component in a small world and reads back its log and the runtime's trace to
 * pin down how timed sequences and delayed calls behave. Each test builds its own World, starts
 * work on the probe, advances the clock with run_for and then checks what was logged. Sequences
 * wait in scaled time, while the tick lines carry the unscaled clock in milliseconds.
 */
#include "fixture.h"

namespace slog::test {
namespace {

struct Case {
    float scale;
    double seconds;
    std::vector<std::string> ticks;
};

TEST(Sequences, WaitsScaledSecondsAndLandsExactly) {
    // At scale 0.5 one scaled second takes two clock seconds, so a run of 4.0 gives two ticks, at
    // 2000 and 4000 ms. At scale 0 no wait ever falls due.
    const Case cases[] = {
        {1.0f, 3.0, {"tick 1000", "tick 2000", "tick 3000"}},
        {0.5f, 4.0, {"tick 2000", "tick 4000"}},
        {0.0f, 5.0, {}},
    };
    for (auto& c : cases) {
        World w;
        auto& p = w.live_probe();
        w.rt->set_time_scale(c.scale);
        ASSERT_TRUE(p.start_sequence("Tick"));
        w.rt->run_for(c.seconds);
        std::vector<std::string> ticks;
        for (auto& l : p.log)
            if (l.rfind("tick", 0) == 0) ticks.push_back(l);
        EXPECT_EQ(ticks, c.ticks) << "time scale " << c.scale;
    }
}

TEST(Sequences, FrozenTimeResumesWhenTheScaleReturns) {
    World w;
    auto& p = w.live_probe();
    p.start_sequence("Tick");
    w.rt->run_for(0.5);
    w.rt->set_time_scale(0);
    w.rt->run_for(10);
    EXPECT_TRUE(p.log.back() == "start" || p.log.back() == "enable");
    w.rt->set_time_scale(1);
    w.rt->run_for(0.5);
    // Half a second before the freeze, ten frozen and half a second after: the wait keeps its
    // progress, and the clock reads 11000 ms when it completes.
    EXPECT_EQ(p.log.back(), "tick 11000");
}

TEST(Sequences, StartByExactNameOnly) {
    World w;
    auto& p = w.live_probe();
    EXPECT_TRUE(p.start_sequence("Tick"));
    EXPECT_FALSE(p.start_sequence("tick"));
    EXPECT_TRUE(w.trace.has("error Coroutine 'tick' couldn't be started"));
    EXPECT_EQ(w.rt->running_sequences(), 1u);
}

TEST(Sequences, StopAllFromInsideFinishesTheStepThenEnds) {
    World w;
    auto& p = w.live_probe();
    p.start_sequence("Tick");
    p.start_sequence("StopSelf");
    // Already zero before any time has run: StopSelf reaches its stop within start_sequence itself
    // and takes the waiting Tick with it.
    EXPECT_EQ(w.rt->running_sequences(), 0u);
    w.rt->run_for(3);
    std::vector<std::string> got;
    for (auto& l : p.log)
        if (l.rfind("stop-self", 0) == 0 || l.rfind("tick", 0) == 0) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"stop-self begins", "stop-self step ends"}));
}

TEST(Sequences, DeactivationEndsSequencesButNotDelayedCalls) {
    World w;
    auto& p = w.live_probe();
    Object& o = p.object();
    p.start_sequence("Tick");
    p.invoke("Hit", 2.0);
    w.rt->run_for(0.5);
    // The object goes inactive before the first tick at 1 s, yet the call due at 2 s still lands
    // within the 3.5 s run.
    o.set_active(false);
    w.rt->run_for(3);
    EXPECT_EQ(std::count(p.log.begin(), p.log.end(), "hit"), 1);
    EXPECT_EQ(
        std::count_if(p.log.begin(), p.log.end(), [](auto& l) { return l.rfind("tick", 0) == 0; }),
        0);
    EXPECT_EQ(w.rt->running_sequences(), 0u);
}

TEST(Sequences, DestroyEndsSequencesAndDelayedCalls) {
    World w;
    auto& p = w.live_probe();
    Object& o = p.object();
    p.start_sequence("Tick");
    p.invoke("Hit", 1.0);
    // Taken before destroy, so that the alive flag can be read afterwards without touching the
    // object.
    auto life = o.life();
    w.rt->destroy(o);
    w.rt->run_for(2);
    EXPECT_FALSE(life->alive);
    EXPECT_EQ(w.rt->running_sequences(), 0u);
    EXPECT_TRUE(w.trace.has("destroy Test:P"));
}

TEST(Sequences, SequenceOnInactiveObjectIsRefused) {
    World w;
    Object& o = w.add("P");
    auto& p = w.with<Probe>(o);
    o.set_active(false);
    w.live(o);
    EXPECT_TRUE(p.start_sequence("Tick"));  // the name exists, the start is refused
    EXPECT_EQ(w.rt->running_sequences(), 0u);
    EXPECT_TRUE(w.trace.has("error Coroutine 'Tick' couldn't be started because the object 'P'"));
}

TEST(DelayedCalls, RunOnceInScheduleOrderAndCancel) {
    World w;
    auto& p = w.live_probe();
    p.invoke("Hit", 1.0);
    p.invoke("Add", 1.0);  // same due time: scheduling order
    p.invoke("Hit", 5.0);
    w.rt->run_for(2);
    EXPECT_EQ(std::count(p.log.begin(), p.log.end(), "hit"), 1);
    EXPECT_EQ(p.count, 0);  // Add without an argument adds 0
    p.cancel_invoke("Hit");
    // Runs on to 7 s, past the 5 s due time of the cancelled call.
    w.rt->run_for(5);
    EXPECT_EQ(std::count(p.log.begin(), p.log.end(), "hit"), 1);
}

TEST(DelayedCalls, UnknownOperationIsAnErrorLine) {
    World w;
    auto& p = w.live_probe();
    p.invoke("Nope", 0.1);
    w.rt->run_for(1);
    EXPECT_TRUE(w.trace.has("error Probe has no operation 'Nope'"));
}

}  // namespace
}  // namespace slog::test
