#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>

#include "host/window/audio.h"
#include "window/test_support.h"

namespace slog::gfx {
namespace {

// The clips the game asks for by name; tools/make_sounds.sh makes them.
const char* const kClips[] = {"menu_music", "engine", "horn",      "star",  "complete", "splash",
                              "click",      "mud",    "landslide", "crowd", "bus"};

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        audio.set_logger([this](const std::string& m) { logs.push_back(m); });
    }
    Audio audio;
    std::vector<std::string> logs;
};

TEST_F(AudioTest, EveryGameClipLoadsPlaysAndStops) {
    ASSERT_TRUE(audio.open(test::sounds_dir())) << (logs.empty() ? "" : logs[0]);
    for (const char* clip : kClips) {
        int h = audio.play(clip, /*loop=*/true);
        ASSERT_GT(h, 0) << clip << (logs.empty() ? "" : ": " + logs.back());
        EXPECT_TRUE(audio.playing(h)) << clip;
        audio.stop(h);
        EXPECT_FALSE(audio.playing(h)) << clip;
    }
    EXPECT_TRUE(logs.empty());
}

TEST(EngineTone, PitchAndVolumeRiseWithSpeedAndThrottle) {
    EngineTone idle = engine_tone(0, 16, 0), rev = engine_tone(0, 16, 1),
               cruise = engine_tone(8, 16, 1), top = engine_tone(16, 16, 1);
    EXPECT_LT(idle.pitch, rev.pitch);
    EXPECT_LT(rev.pitch, cruise.pitch);
    EXPECT_LT(cruise.pitch, top.pitch);
    EXPECT_LT(idle.gain, rev.gain);
    EXPECT_LE(top.gain, 1.0f);
    // Reversing sounds like going forward; past the top speed it stays at the top.
    EXPECT_FLOAT_EQ(engine_tone(-8, 16, -1).pitch, cruise.pitch);
    EXPECT_FLOAT_EQ(engine_tone(40, 16, 1).pitch, top.pitch);
}

// A pitched voice plays through its resampling effect and takes pitch and gain changes; a stale
// handle changes nothing.
TEST_F(AudioTest, PitchedVoicesFollowPitchAndGain) {
    ASSERT_TRUE(audio.open(test::sounds_dir())) << (logs.empty() ? "" : logs[0]);
    int h = audio.play("engine", /*loop=*/true, 0.6f, /*pitched=*/true);
    ASSERT_GT(h, 0);
    audio.set_pitch(h, 1.7f);
    audio.set_gain(h, 0.3f);
    SDL_Delay(50);  // the dummy device runs the effect on its thread
    EXPECT_TRUE(audio.playing(h));
    EXPECT_EQ(Mix_Volume(h & 0xff, -1), static_cast<int>(0.3f * MIX_MAX_VOLUME + 0.5f));
    audio.stop(h);
    audio.set_gain(h, 1);  // stale: nothing to change
    int again = audio.play("engine", true, 1, true);
    ASSERT_GT(again, 0);
    audio.set_pitch(again, 0.5f);
    SDL_Delay(20);
    EXPECT_TRUE(audio.playing(again));
    EXPECT_TRUE(logs.empty());
}

TEST_F(AudioTest, ClipsStayWithinTheSizeBudget) {
    std::uintmax_t total = 0;
    for (const char* clip : kClips) {
        std::filesystem::path p =
            std::filesystem::path(test::sounds_dir()) / (std::string(clip) + ".wav");
        ASSERT_TRUE(std::filesystem::exists(p)) << p;
        total += std::filesystem::file_size(p);
    }
    EXPECT_LT(total, 400u * 1024);
}

TEST_F(AudioTest, StaleHandlesDoNotStopANewerSound) {
    ASSERT_TRUE(audio.open(test::sounds_dir()));
    int first = audio.play("engine", true);
    audio.stop(first);
    int second = audio.play("engine", true);  // most likely the same voice
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    audio.stop(first);
    EXPECT_TRUE(audio.playing(second));
    audio.stop_all();
    EXPECT_FALSE(audio.playing(second));
    audio.stop(0);
    audio.stop(-5);
    audio.stop(0x7fffff);  // out of range voice
}

TEST_F(AudioTest, UnknownClipIsLoggedOnceAndPlaysNothing) {
    ASSERT_TRUE(audio.open(test::sounds_dir()));
    EXPECT_EQ(audio.play("no_such_clip"), 0);
    EXPECT_EQ(audio.play("no_such_clip"), 0);
    ASSERT_EQ(logs.size(), 1u);
    // The message names the files it looked for, so a player can see where the sound should be.
    std::string dir = test::sounds_dir();
    EXPECT_EQ(logs[0], "cannot load clip 'no_such_clip': no " + dir + "/no_such_clip.wav or " +
                           dir + "/no_such_clip.ogg");
}

TEST_F(AudioTest, VolumeIsClamped) {
    audio.set_volume(2);
    EXPECT_FLOAT_EQ(audio.volume(), 1);
    audio.set_volume(-1);
    EXPECT_FLOAT_EQ(audio.volume(), 0);
    ASSERT_TRUE(audio.open(test::sounds_dir()));  // volume carries over into the device
    EXPECT_FLOAT_EQ(audio.volume(), 0);
}

TEST_F(AudioTest, SourceGainSitsUnderTheGlobalVolumeAndPauseKeepsVoices) {
    ASSERT_TRUE(audio.open(test::sounds_dir()));
    audio.set_volume(0.5f);
    int h = audio.play("engine", /*loop=*/true, 0.6f);
    ASSERT_GT(h, 0);
    int channel = h & 0xFF;
    EXPECT_EQ(Mix_Volume(channel, -1), static_cast<int>(0.5f * 0.6f * MIX_MAX_VOLUME + 0.5f));
    audio.set_volume(1);  // the global change keeps the source's share
    EXPECT_EQ(Mix_Volume(channel, -1), static_cast<int>(0.6f * MIX_MAX_VOLUME + 0.5f));
    audio.pause_all(true);
    EXPECT_TRUE(Mix_Paused(channel));
    EXPECT_TRUE(audio.playing(h));
    audio.pause_all(false);
    EXPECT_FALSE(Mix_Paused(channel));
}

// The player's master volume and the focus mute sit over the game's volume without changing it.
TEST_F(AudioTest, MasterVolumeAndMuteScaleEveryVoiceAndLeaveTheGamesVolume) {
    ASSERT_TRUE(audio.open(test::sounds_dir()));
    audio.set_volume(0.5f);
    int h = audio.play("engine", /*loop=*/true, 0.8f);
    ASSERT_GT(h, 0);
    int channel = h & 0xFF;
    audio.set_master(0.5f);
    EXPECT_EQ(Mix_Volume(channel, -1), static_cast<int>(0.25f * 0.8f * MIX_MAX_VOLUME + 0.5f));
    audio.set_muted(true);
    EXPECT_EQ(Mix_Volume(channel, -1), 0);
    int later = audio.play("horn", false, 1);  // started while muted: silent too
    ASSERT_GT(later, 0);
    EXPECT_EQ(Mix_Volume(later & 0xFF, -1), 0);
    EXPECT_TRUE(audio.playing(h)) << "muted, not stopped";
    EXPECT_FLOAT_EQ(audio.volume(), 0.5f);
    audio.set_muted(false);
    EXPECT_EQ(Mix_Volume(channel, -1), static_cast<int>(0.25f * 0.8f * MIX_MAX_VOLUME + 0.5f));
    audio.set_master(3);
    EXPECT_FLOAT_EQ(audio.master(), 1);
    EXPECT_FLOAT_EQ(audio.output_gain(), 0.5f);
}

TEST_F(AudioTest, WithoutADeviceEverythingIsASilentNoOp) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    bool opened = audio.open(test::sounds_dir());
    bool again = audio.open(test::sounds_dir());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(opened);
    EXPECT_FALSE(again);
    EXPECT_FALSE(audio.is_open());
    EXPECT_EQ(audio.play("horn"), 0);
    EXPECT_EQ(audio.play("engine", true), 0);
    audio.stop(1);
    audio.stop_all();
    audio.set_volume(0.5f);
    EXPECT_FALSE(audio.playing(1));
    EXPECT_EQ(logs.size(), 1u) << "one line, however often it is called";
}

}  // namespace
}  // namespace slog::gfx
