/*
 * Plays named sound clips on a fixed set of mixer channels and hands out handles that go stale
 * once their channel is reused. A call to play() loads or finds the clip, takes a free channel,
 * attaches the resampling effect if the voice is pitched, sets its loudness and records the
 * handle. Later calls look the handle up before they touch the channel. The mixer runs the pitch
 * effect on its audio thread, so the per-channel pitch state must outlive playback. Everything
 * depends on open() having succeeded; until then volume settings are only remembered.
 */
#include "host/window/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define SLOG_QUIET_ALSA 1
#endif

#include "platform/engine/components.h"

namespace slog::gfx {

namespace {
// Must stay within what kChannelBits can number (256), since the low bits of a handle are the
// channel.
constexpr int kVoices = 24;
// Handles pack the serial above the channel so a reused channel never answers an old handle.
constexpr int kChannelBits = 8;

#ifdef SLOG_QUIET_ALSA
// The signature has to match the library's variadic handler exactly, because it is called through
// that pointer type.
void drop_alsa_line(const char*, int, const char*, int, const char*, ...) {}

// With no sound card the sound library writes its own diagnostics to standard error, eight
// lines before SDL gives up; the game's one line says what it means. The library comes with
// SDL when SDL uses it, so its handler is looked up rather than linked.
void quiet_alsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    // The lookup yields null when no loaded library offers the symbol, and then nothing changes.
    void* set = dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler");
    if (set) reinterpret_cast<int (*)(Handler)>(set)(&drop_alsa_line);
}
#endif

// SDL_mixer cannot change a chunk's speed, so a pitched voice's effect ignores what the mixer
// read and writes the clip resampled (linear) from its own cursor. The mixer applies the
// channel's volume after effects, so gain still works. Runs on the audio thread.
template <typename T>
void resample(const T* in, std::size_t frames_in, T* out, std::size_t frames_out, int channels,
              double* pos, double step) {
    // An empty clip has to leave here: the wrap loop below would never end with a length of zero.
    if (frames_in == 0) return;
    double p = *pos;
    for (std::size_t f = 0; f < frames_out; ++f) {
        // The cursor counts frames, not samples. At 2.25 the output is three quarters of frame 2
        // and one quarter of frame 3; the last frame blends into frame 0, so a loop has no jump at
        // the seam.
        auto i = static_cast<std::size_t>(p);
        double t = p - static_cast<double>(i);
        std::size_t j = i + 1 < frames_in ? i + 1 : 0;
        for (int c = 0; c < channels; ++c) {
            double a = in[i * channels + c], b = in[j * channels + c];
            out[f * channels + c] = static_cast<T>(a + (b - a) * t);
        }
        // Wrapping repeats because a step can exceed a very short clip: with 3 frames and a step
        // of 4, cursor 2 becomes 6, then 3, then 0.
        p += step;
        while (p >= static_cast<double>(frames_in)) p -= static_cast<double>(frames_in);
    }
    *pos = p;
}
}  // namespace

// Resampler state of one channel. play() fills it in before registering the effect; from then on
// the audio thread owns `pos`, and `pitch` is the one field changed during playback, hence the
// atomic.
struct Audio::Pitch {
    const Mix_Chunk* chunk = nullptr;
    double pos = 0;
    std::atomic<float> pitch{1};
    int channels = 2;
    uint16_t format = AUDIO_S16SYS;

    static void effect(int, void* stream, int len, void* self) {
        auto* st = static_cast<Pitch*>(self);
        const Mix_Chunk* c = st->chunk;
        if (!c || !c->abuf) return;
        double step = st->pitch.load(std::memory_order_relaxed);
        if (st->format == AUDIO_S16SYS) {
            // Both lengths are in bytes, and loading converts a clip to the mixer's format, so one
            // frame size serves for both. In 16-bit stereo a frame is 4 bytes, so a 4096-byte
            // buffer holds 1024 frames. A format other than the two handled here keeps the mixer's
            // own unpitched samples.
            std::size_t frame = sizeof(int16_t) * st->channels;
            resample(reinterpret_cast<const int16_t*>(c->abuf), c->alen / frame,
                     static_cast<int16_t*>(stream), len / frame, st->channels, &st->pos, step);
        } else if (st->format == AUDIO_F32SYS) {
            std::size_t frame = sizeof(float) * st->channels;
            resample(reinterpret_cast<const float*>(c->abuf), c->alen / frame,
                     static_cast<float*>(stream), len / frame, st->channels, &st->pos, step);
        }
    }
};

// Both inputs count by size alone, so reversing sounds like driving forward. Half speed at full
// throttle gives pitch 0.7 + 0.45 + 0.15 = 1.3 and gain 0.45 + 0.175 + 0.3 = 0.925. At full speed
// and throttle the gain would sum to 1.1, so it is capped at 1. The floor on `max_speed` avoids a
// division by zero.
EngineTone engine_tone(float speed, float max_speed, float throttle) {
    float s = std::clamp(std::fabs(speed) / std::max(max_speed, 0.1f), 0.0f, 1.0f);
    float t = std::clamp(std::fabs(throttle), 0.0f, 1.0f);
    return {0.7f + 0.9f * s + 0.15f * t, std::min(1.0f, 0.45f + 0.35f * s + 0.3f * t)};
}

Audio::Audio()
    : logger_([](const std::string& m) { std::fprintf(stderr, "audio: %s\n", m.c_str()); }) {}

Audio::~Audio() {
    close();
}

void Audio::set_logger(Logger logger) {
    logger_ = std::move(logger);
}

void Audio::log(const std::string& message) {
    // Calling an empty std::function throws, so the test lets an empty logger silence the
    // messages.
    if (logger_) logger_(message);
}

bool Audio::open(const std::string& sounds_dir) {
    // Reopening starts from nothing: old clips and handles are dropped before the directory
    // changes.
    close();
    dir_ = sounds_dir;
#ifdef SLOG_QUIET_ALSA
    // Has to come before SDL starts audio, since that is when the diagnostics would be written.
    quiet_alsa();
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!said_no_device_)
            log(std::string("no audio device, staying silent: ") + SDL_GetError());
        // Stays set, so repeated attempts to open do not log the reason again.
        said_no_device_ = true;
        return false;
    }
    owns_audio_ = true;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        if (!said_no_device_)
            log(std::string("no audio device, staying silent: ") + Mix_GetError());
        said_no_device_ = true;
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Cleared because the subsystem was just released; otherwise close() would release it a
        // second time.
        owns_audio_ = false;
        return false;
    }
    Mix_AllocateChannels(kVoices);
    voice_handle_.assign(kVoices, 0);
    voice_gain_.assign(kVoices, 1.0f);
    voice_pitch_.clear();
    // The mixer holds a raw pointer to this state while an effect runs, so each one is allocated
    // separately and keeps its address.
    for (int i = 0; i < kVoices; ++i) voice_pitch_.push_back(std::make_unique<Pitch>());
    open_ = true;
    // Applies the remembered volume, master and mute to the new channels. It must follow `open_ =
    // true`, as it skips the channels otherwise.
    set_volume(volume_);
    return true;
}

void Audio::close() {
    if (open_) {
        // Voices stop before their chunks are freed, and the device closes before the pitch states
        // go, so the audio thread is never left reading either.
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : clips_) {
            if (chunk) Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
    }
    // Forgets failed clips as well, so a file added since is looked for again after the next
    // open().
    clips_.clear();
    voice_handle_.clear();
    voice_pitch_.clear();
    open_ = false;
    if (owns_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    owns_audio_ = false;
}

Mix_Chunk* Audio::clip(const std::string& name) {
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    std::string tried, missing;
    // Candidates are tried in order until one loads. Absent files and files that fail to load are
    // noted apart, and the log prefers load errors, as they say more than a missing alternative.
    for (auto& file : clip_files(dir_, name)) {
        std::string path = file.string();
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            missing += (missing.empty() ? "no " : " or ") + path;
            continue;
        }
        chunk = Mix_LoadWAV(path.c_str());
        if (chunk) break;
        tried += (tried.empty() ? "" : "; ") + path + ": " + Mix_GetError();
    }
    if (!chunk) log("cannot load clip '" + name + "': " + (tried.empty() ? missing : tried));
    clips_[name] = chunk;
    return chunk;
}

int Audio::play(const std::string& name, bool loop, float gain, bool pitched) {
    if (!open_) return 0;
    Mix_Chunk* chunk = clip(name);
    if (!chunk) return 0;
    // Channel -1 asks for any free one, and the result is negative when all are busy. A loop count
    // of -1 repeats without end, 0 plays once.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(voice_handle_.size())) return 0;
    if (pitched) {
        // The channel's earlier effects went when it stopped: nothing else reads this state.
        Pitch& p = *voice_pitch_[channel];
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        p.chunk = chunk;
        p.pos = 0;
        p.pitch.store(1);
        p.channels = std::max(1, channels);
        p.format = format;
        Mix_RegisterEffect(channel, &Pitch::effect, nullptr, &p);
    }
    voice_gain_[channel] = std::clamp(gain, 0.0f, 1.0f);
    apply_volume(channel);
    int serial = next_serial_++;
    // Serials run from 1 to 2^22 - 1 and then restart, so a handle is always positive and fits an
    // int. Serial 3 on channel 5 gives 3 * 256 + 5 = 773.
    if (next_serial_ >= (1 << (30 - kChannelBits))) next_serial_ = 1;
    int handle = (serial << kChannelBits) | channel;
    voice_handle_[channel] = handle;
    return handle;
}

// A voice that ended by itself still matches until its channel is reused; only playing() also asks
// the mixer.
int Audio::channel_of(int handle) const {
    if (!open_ || handle <= 0) return -1;
    int channel = handle & ((1 << kChannelBits) - 1);
    if (channel >= static_cast<int>(voice_handle_.size()) || voice_handle_[channel] != handle)
        return -1;
    return channel;
}

void Audio::set_gain(int handle, float gain) {
    int channel = channel_of(handle);
    if (channel < 0) return;
    voice_gain_[channel] = std::clamp(gain, 0.0f, 1.0f);
    apply_volume(channel);
}

void Audio::set_pitch(int handle, float pitch) {
    int channel = channel_of(handle);
    if (channel < 0) return;
    // On a voice not started as pitched this has no audible effect, and play() resets the value
    // for the next pitched voice.
    voice_pitch_[channel]->pitch.store(std::clamp(pitch, 0.25f, 4.0f), std::memory_order_relaxed);
}

void Audio::stop(int handle) {
    if (!open_ || handle <= 0) return;
    int channel = handle & ((1 << kChannelBits) - 1);
    if (channel >= static_cast<int>(voice_handle_.size()) || voice_handle_[channel] != handle)
        return;
    Mix_HaltChannel(channel);
    // Zero matches no handle, so the stopped one is refused from here on.
    voice_handle_[channel] = 0;
}

void Audio::stop_all() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    std::fill(voice_handle_.begin(), voice_handle_.end(), 0);
}

bool Audio::playing(int handle) const {
    if (!open_ || handle <= 0) return false;
    int channel = handle & ((1 << kChannelBits) - 1);
    return channel < static_cast<int>(voice_handle_.size()) && voice_handle_[channel] == handle &&
           Mix_Playing(channel);
}

float Audio::output_gain() const {
    return muted_ ? 0.0f : volume_ * master_;
}

void Audio::apply_volume(int channel) {
    // Adding a half rounds to the nearest of the mixer's 128 steps: a total of 0.7 gives 89.6 and
    // becomes 90.
    Mix_Volume(channel,
               static_cast<int>(output_gain() * voice_gain_[channel] * MIX_MAX_VOLUME + 0.5f));
}

void Audio::apply_volume_all() {
    if (!open_) return;
    // Idle channels are set too, which does no harm, since play() sets the volume anew.
    for (std::size_t ch = 0; ch < voice_gain_.size(); ++ch) apply_volume(static_cast<int>(ch));
}

void Audio::set_volume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    apply_volume_all();
}

void Audio::set_master(float master) {
    master_ = std::clamp(master, 0.0f, 1.0f);
    apply_volume_all();
}

void Audio::set_muted(bool muted) {
    muted_ = muted;
    apply_volume_all();
}

void Audio::pause_all(bool paused) {
    if (!open_) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

}  // namespace slog::gfx
