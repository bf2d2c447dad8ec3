// Keys, the reward arithmetic, the music switch and the control-mode numbers.
#include <climits>
#include <stdexcept>

#include "fixture.h"
#include "progress/launch.h"

namespace slog::test {
namespace {

// The parking keys put a fixed 0 before the number; they do not pad it to a width. So 3 gives
// Level03 and 12 gives Level012.
TEST(Keys, NumbersAreAppendedInPlainDecimal) {
    struct Case {
        std::string key, expected;
    } cases[] = {
        {level_key(0), "Level0"},          {level_key(3), "Level3"},
        {level_key(10), "Level10"},        {parking_level_key(0), "Level00"},
        {parking_level_key(3), "Level03"}, {parking_level_key(12), "Level012"},
        {vehicle_key(0), "Vehicle0"},      {vehicle_key(2), "Vehicle2"},
    };
    for (auto& c : cases) EXPECT_EQ(c.key, c.expected);
    // The mission and parking families never share a key.
    EXPECT_NE(level_key(0), parking_level_key(0));
    // Ten is the case to watch: Level10 against Level010. A plain decimal number above zero never
    // begins with 0, so the prefix keeps the two apart.
    EXPECT_NE(level_key(10), parking_level_key(10));
}

TEST(Keys, RewardStopsAtTheLargestBalance) {
    EXPECT_EQ(add_reward(0, 1500), 1500);
    EXPECT_EQ(add_reward(2500, 1500), 4000);
    // This sum reaches the limit exactly and needs no clamping. The next case is one higher, where
    // a plain int addition would overflow, which is undefined in C++.
    EXPECT_EQ(add_reward(INT_MAX - 1500, 1500), INT_MAX);
    EXPECT_EQ(add_reward(INT_MAX - 1499, 1500), INT_MAX);
    EXPECT_EQ(add_reward(INT_MAX, 1500), INT_MAX);
}

// Counts how the writes reach the store; can be told to fail.
struct CountingStore : Store {
    // Tests seed their values through this member directly, so the seeding is neither counted nor
    // made to fail.
    MemoryStore inner;
    // Calls are counted before the failure check, so a write that throws is counted too.
    int singles = 0, groups = 0;
    bool fail = false;
    int get_int(std::string_view k) const override { return inner.get_int(k); }
    bool has_key(std::string_view k) const override { return inner.has_key(k); }
    void set_int(std::string_view k, int v) override {
        ++singles;
        if (fail) throw StoreError("disk full");
        inner.set_int(k, v);
    }
    // The throw comes before the inner store is touched, so a failed group leaves none of its keys
    // behind.
    void set_group(std::span<const std::pair<std::string, int>> s) override {
        ++groups;
        if (fail) throw StoreError("disk full");
        inner.set_group(s);
    }
    void keep_only(std::span<const std::string_view> keep) override {
        if (fail) throw StoreError("disk full");
        inner.keep_only(keep);
    }
};

struct Bare {
    // The runtime holds pointers to the store and the trace. Members are destroyed in reverse
    // order, so both must stay declared above it to outlive it.
    CountingStore store;
    Trace trace;
    std::unique_ptr<Runtime> rt;
    Bare() {
        Runtime::Config cfg;
        cfg.classes = &game_classes();
        cfg.store = &store;
        cfg.build_order = {"Empty"};
        cfg.trace = &trace;
        rt = std::make_unique<Runtime>(cfg);
    }
};

// The balance and the flag must arrive in one group and not as two single writes, so that a
// failure cannot save one without the other. The amounts are 700 + 1500 = 2200, then 3700.
TEST(Keys, CompletionWritesBalanceAndFlagAsOneGroup) {
    Bare b;
    b.store.inner.set_int("TotalCash", 700);
    record_mission_completion(b.rt->prefs(), 4);
    EXPECT_EQ(b.store.groups, 1);
    EXPECT_EQ(b.store.singles, 0);
    EXPECT_EQ(b.store.get_int("TotalCash"), 2200);
    EXPECT_EQ(b.store.get_int("Level4"), 1);
    EXPECT_EQ(b.trace.grep("store"),
              (std::vector<std::string>{"store TotalCash 2200", "store Level4 1"}));
    // Completing again pays again.
    record_mission_completion(b.rt->prefs(), 4);
    EXPECT_EQ(b.store.get_int("TotalCash"), 3700);
}

TEST(Keys, FailedCompletionKeepsNeitherKey) {
    Bare b;
    b.store.fail = true;
    // The store throws here, but the call must return normally: the failure shows up as one error
    // line in the trace, with no store line for a value that was not saved.
    record_mission_completion(b.rt->prefs(), 2);
    EXPECT_FALSE(b.store.has_key("TotalCash"));
    EXPECT_FALSE(b.store.has_key("Level2"));
    EXPECT_EQ(b.trace.count("store TotalCash"), 0);
    EXPECT_EQ(b.trace.count(" error "), 1);
}

TEST(Keys, MusicIsOnUnlessTheSwitchHoldsZero) {
    Bare b;
    EXPECT_TRUE(music_on(b.rt->prefs()));  // a fresh install plays the menu music
    set_music_on(b.rt->prefs(), false);
    EXPECT_EQ(b.store.get_int("Sound"), 0);
    // A missing key also reads as 0 through get_int, so the switch has to tell a stored 0, which
    // means off, from no entry at all, which means on.
    EXPECT_FALSE(music_on(b.rt->prefs()));
    set_music_on(b.rt->prefs(), true);
    EXPECT_EQ(b.store.get_int("Sound"), 1);
    EXPECT_TRUE(music_on(b.rt->prefs()));
}

// Only 1 and 2 select another mode. A missing key, 0 and numbers outside the range, such as 3 or
// -1, all give the touch screen.
TEST(Keys, LaunchTakesTheControlModeFromTheStore) {
    struct Case {
        bool stored;
        int value;
        ControlMode mode;
    } cases[] = {{false, 0, ControlMode::TouchScreen},  {true, 0, ControlMode::TouchScreen},
                 {true, 1, ControlMode::SteeringWheel}, {true, 2, ControlMode::Gyro},
                 {true, 3, ControlMode::TouchScreen},   {true, -1, ControlMode::TouchScreen}};
    for (auto& c : cases) {
        Bare b;
        // The kit starts in a mode other than the expected one, so a restore that did nothing
        // would fail in every case.
        set_control_mode(
            *b.rt, ControlMode::Gyro == c.mode ? ControlMode::SteeringWheel : ControlMode::Gyro);
        // When nothing is stored the case's value goes unused and the key stays absent.
        if (c.stored) b.store.inner.set_int("MyControl", c.value);
        restore_launch_state(*b.rt);
        EXPECT_EQ(control_mode(*b.rt), c.mode) << "MyControl " << c.value;
    }
    // The stored number and the kit's mode are different numberings.
    EXPECT_EQ(control_key_value(ControlMode::SteeringWheel), 1);
    EXPECT_EQ(control_key_value(ControlMode::Gyro), 2);
    EXPECT_EQ(control_key_value(ControlMode::TouchScreen), 0);
}

}  // namespace
}  // namespace slog::test
