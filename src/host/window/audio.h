#pragma once
// Sound clips through SDL2_mixer. Without an audio device everything still works and stays
// silent: the reason is logged once and every call after that does nothing.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;

namespace slog::gfx {

class Audio {
  public:
    using Logger = std::function<void(const std::string&)>;

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Where messages go (device missing, clip missing); the default writes to stderr.
    void set_logger(Logger logger);

    // Clips are `sounds_dir/<clip>.wav` or `.ogg`, loaded on first use. False (after one log
    // line) when there is no device; the object is then a silent no-op.
    bool open(const std::string& sounds_dir = "assets/sounds");
    void close();
    bool is_open() const { return open_; }

    // Returns a handle for stop(), or 0 when nothing plays (silent, unknown clip, all voices
    // busy).
    // `gain` (0..1) is the source's own volume, under the global one.
    // `pitched` voices can change speed while they play (set_pitch): the engine.
    int play(const std::string& clip, bool loop = false, float gain = 1, bool pitched = false);
    // The source's own volume of a voice now playing (0..1).
    void set_gain(int handle, float gain);
    // Playback speed of a pitched voice (0.25..4; 1 is the clip as recorded).
    void set_pitch(int handle, float pitch);
    void stop(int handle);
    void stop_all();
    bool playing(int handle) const;

    void set_volume(float volume);  // 0..1, the game's global volume, applies to every voice
    // The player's master volume (0..1) under the game's, and a mute over both (the window
    // without the focus): the host's own, the game never sees them.
    void set_master(float master);
    void set_muted(bool muted);
    float master() const { return master_; }
    bool muted() const { return muted_; }
    // What a voice of full gain plays at now: volume times master, 0 while muted.
    float output_gain() const;
    // Holds every voice where it is (the app in the background) and lets them go on.
    void pause_all(bool paused);
    float volume() const { return volume_; }

    struct Pitch;

  private:
    Mix_Chunk* clip(const std::string& name);
    void apply_volume(int channel);
    void apply_volume_all();
    int channel_of(int handle) const;  // -1 unless the handle is the one playing there
    void log(const std::string& message);

    Logger logger_;
    std::string dir_;
    bool open_ = false;
    bool owns_audio_ = false;
    bool said_no_device_ = false;
    float volume_ = 1, master_ = 1;
    bool muted_ = false;
    int next_serial_ = 1;
    std::vector<float> voice_gain_;                      // source volume of each channel
    std::vector<int> voice_handle_;                      // handle now playing on each mixer channel
    std::vector<std::unique_ptr<Pitch>> voice_pitch_;    // resampler state of each channel
    std::unordered_map<std::string, Mix_Chunk*> clips_;  // null: missing, already logged
};

// How the engine sounds at a speed (m/s, of `max_speed`) and throttle (-1..1): the pitch rises
// with the speed and a little with the throttle, the volume with both.
struct EngineTone {
    float pitch = 1, gain = 1;
};
EngineTone engine_tone(float speed, float max_speed, float throttle);

}  // namespace slog::gfx
