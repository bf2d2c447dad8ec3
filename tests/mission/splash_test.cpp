// The splash: its timer, the menu-music player that outlives it and the music switch; and every
// scene of the build order.
#include "fixture.h"

namespace slog::test {
namespace {

AudioSource& music(Game& g) {
    MenuMusic* m = menu_music(*g.rt);
    EXPECT_NE(m, nullptr);
    auto& player = dynamic_cast<Behaviour&>(*m);
    return *player.object().first_child().get<AudioSource>();
}

TEST(Splash, LoadsTheMenuAfterEightSecondsAndKeepsTheMusicPlaying) {
    Game g;
    g.load("Splash");
    EXPECT_EQ(g.rt->active_scene()->name(), "Splash");
    EXPECT_TRUE(music(g).is_playing());
    EXPECT_EQ(music(g).clip, "menu_music");
    g.until(7.99);
    EXPECT_EQ(g.rt->active_scene()->name(), "Splash");
    g.until(8.1);
    EXPECT_EQ(g.rt->active_scene()->name(), "MainMenu");
    // The load is asked for at 8 s and applies with the next frame.
    EXPECT_NEAR(g.since("scene MainMenu 1"), 8.0, 0.02);
    EXPECT_TRUE(music(g).is_playing());
    EXPECT_EQ(g.trace.count("play DontDestroyOnLoad:MenuMusicPlayer/Music menu_music"), 1);
    EXPECT_EQ(g.trace.count("stop "), 0);
    EXPECT_EQ(g.errors(), 0);
}

TEST(Splash, MusicSwitchGatesStartingButNeverStopping) {
    struct Case {
        const char* name;
        bool stored;
        int sound;
        bool plays;
    } cases[] = {{"absent", false, 0, true}, {"on", true, 1, true}, {"off", true, 0, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        if (c.stored) g.store.set_int("Sound", c.sound);
        g.load("Splash");
        EXPECT_EQ(music(g).is_playing(), c.plays);
        // The music stops whatever the switch holds: with music off nothing should play.
        music(g).play();
        menu_music(*g.rt)->PlayMenuSoundOff();
        EXPECT_FALSE(music(g).is_playing());
        menu_music(*g.rt)->PlayMenuSound();
        EXPECT_EQ(music(g).is_playing(), c.plays);
    }
}

TEST(Splash, MissionStartStopsTheMusicAndHomeStartsItAgain) {
    Game g;
    g.launch();
    std::size_t from = g.trace.lines.size();
    g.play(3);
    EXPECT_FALSE(music(g).is_playing());
    // The music stops after the terrain and props are copied and before the truck is placed.
    std::size_t stop = g.trace.index("stop DontDestroyOnLoad:MenuMusicPlayer/Music", from);
    EXPECT_LT(g.trace.index("copy props", from), stop);
    EXPECT_LT(stop, g.trace.index("place SampleScene:Truck0", from));
    g.gp().Home();
    g.rt->step(16667);
    EXPECT_EQ(g.rt->active_scene()->name(), "MainMenu");
    EXPECT_TRUE(music(g).is_playing());
}

TEST(Splash, WithMusicOffTheLevelLeavesItAlone) {
    Game g;
    g.store.set_int("Sound", 0);
    g.launch();
    g.play(3);
    g.gp().Home();
    g.rt->step(16667);
    EXPECT_EQ(g.trace.count("play DontDestroyOnLoad"), 0);
}

TEST(Scenes, EveryBuildIndexLoadsWithoutErrors) {
    Game g;
    const std::vector<std::string> order = {"Splash",         "MainMenu",    "Garage",
                                            "Mode Selection", "SampleScene", "ParkingMode",
                                            "TrailerMission"};
    EXPECT_EQ(g.rt->build_order(), order);
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        g.rt->load_scene(i);
        g.rt->step(16667);
        EXPECT_EQ(g.rt->active_scene_index(), i);
    }
    EXPECT_EQ(g.errors(), 0);
}

}  // namespace
}  // namespace slog::test
