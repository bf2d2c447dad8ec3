#pragma once
// Sound clips through SDL2_mixer. Without an audio device everything still works and stays
// silent: the reason is logged once and every call after that does nothing.
#include <functional>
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
    int play(const std::string& clip, bool loop = false, float gain = 1);
    void stop(int handle);
    void stop_all();
    bool playing(int handle) const;

    void set_volume(float volume);  // 0..1, applies to every voice
    // Holds every voice where it is (the app in the background) and lets them go on.
    void pause_all(bool paused);
    float volume() const { return volume_; }

  private:
    Mix_Chunk* clip(const std::string& name);
    void log(const std::string& message);

    Logger logger_;
    std::string dir_;
    bool open_ = false;
    bool owns_audio_ = false;
    bool said_no_device_ = false;
    float volume_ = 1;
    int next_serial_ = 1;
    std::vector<float> voice_gain_;                      // source volume of each channel
    std::vector<int> voice_handle_;                      // handle now playing on each mixer channel
    std::unordered_map<std::string, Mix_Chunk*> clips_;  // null: missing, already logged
};

}  // namespace slog::gfx
