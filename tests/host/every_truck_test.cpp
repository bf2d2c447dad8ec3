// Every mission and trailer level is won by the autopilot with each of the garage's trucks: the
// dearer trucks' speed and grip must not carry them off a route the stock truck keeps to.
#include "host/autopilot.h"
#include "trailer/fixture.h"

namespace slog::test {
namespace {

constexpr int kTrucks = 4;
constexpr double kLimit = 150;  // s of driving; the longest level takes about 70

// Drives the selected truck along the level's route until the level's reward is stored. Returns
// what went wrong, or an empty string.
template <class Level>
std::string drive_to_completion(Level& lv, int level) {
    const std::string key = "Level" + std::to_string(level);
    const std::string scene = lv.rt->active_scene()->name();
    const std::string truck = " place " + scene + ":Truck",
                      trailer = " place " + scene + ":Trailer";
    int scenes = lv.trace.count("scene ");
    int placed = lv.trace.count(truck), hauled = lv.trace.count(trailer);
    Autopilot ap;
    double end = lv.now() + kLimit;
    while (lv.now() < end && lv.store.get_int(key) != 1) {
        ap.step(*lv.rt);
        lv.rt->step(16667);
        if (lv.trace.count("scene ") != scenes) return "the level restarted";
    }
    if (lv.store.get_int(key) != 1) return "not finished after " + std::to_string(kLimit) + " s";
    // Placed on the start point before the drive; any more is the recovery setting the truck or
    // the trailer back on its wheels.
    if (lv.trace.count(truck) > placed) return "the truck had to be recovered";
    if (lv.trace.count(trailer) > hauled) return "the trailer had to be set back";
    if (lv.errors() != 0) return "errors in the trace";
    return {};
}

class EveryTruck : public ::testing::TestWithParam<int> {};

TEST_P(EveryTruck, WinsTheMissionLevel) {
    const int level = GetParam();
    for (int truck = 0; truck < kTrucks; ++truck) {
        SCOPED_TRACE("Truck" + std::to_string(truck));
        Game g;
        g.play(level, truck);
        // The intro takes the loading overlay away and hands over the controls; level 0's
        // camera flight is skipped.
        g.rt->run_until([&] { return !g.gp().load0->active(); }, 10);
        if (level == 0) g.gp().L1_Skip();
        ASSERT_TRUE(g.gp().UI101->active());
        EXPECT_EQ(drive_to_completion(g, level), "");
    }
}

TEST_P(EveryTruck, WinsTheTrailerLevel) {
    const int level = GetParam();
    for (int truck = 0; truck < kTrucks; ++truck) {
        SCOPED_TRACE("Truck" + std::to_string(truck));
        Haul h;
        h.play(level, truck);
        if (level == 0) h.gp().L1_Skip();
        ASSERT_TRUE(h.gp().UI101->active());
        EXPECT_EQ(drive_to_completion(h, level), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryTruck, ::testing::Range(0, 10));

}  // namespace
}  // namespace slog::test
