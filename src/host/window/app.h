#pragma once
// The desktop game's SDL side, internal to the window: the engine's host (links, clipboard,
// sound) and the app that joins the window, the renderer and the mixer to a Session. app.cpp
// holds the interactive loop and the window's own settings, app_script.cpp the script commands
// that go through the window.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "host/runner.h"
#include "host/window/audio.h"
#include "host/window/host_settings.h"
#include "host/window/renderer.h"
#include "host/window/session.h"
#include "host/window/window.h"
#ifdef __EMSCRIPTEN__
#include "host/web/play.h"
#endif

namespace slog {

class AudioSource;

// What the engine asks of the device, served by the window and the mixer.
class WindowHost : public Host {
  public:
    explicit WindowHost(gfx::Audio& audio) : audio_(audio) {}

    void open_link(const std::string& url) override;
    // Shared text lands on the clipboard, ready to paste wherever the player likes.
    void set_clipboard(const std::string& text) override;
#ifdef __EMSCRIPTEN__
    // The browser's share sheet where it has one (the page decides).
    void share(const std::string& subject, const std::string& text) override;
#endif
    void quit() override {
        quit_ = true;
    }
    void audio_play(const AudioSource& src) override;
    // The engine of the player's truck: pitch and volume from its speed and throttle.
    void engine_tone(const AudioSource& src, float speed, float max_speed, float throttle);
    void audio_stop(const AudioSource& src) override {
        stop_voice(&src);
    }
    void audio_volume(float v) override {
        audio_.set_volume(v);
    }
    void target_frame_rate(int fps) override {
        fps_ = fps < 0 ? 0 : fps;
    }
    // Never sleeping (-1) keeps the screen on; any other setting leaves it to the system.
    void screen_sleep(int timeout) override;

    bool quit_requested() const {
        return quit_;
    }
    int fps() const {
        return fps_;
    }
    void silence();

  private:
    void stop_voice(const AudioSource* src);

    gfx::Audio& audio_;
    std::unordered_map<const AudioSource*, int> voices_;
    bool quit_ = false;
    int fps_ = 0;
};

class App : public SessionPort {
  public:
    // `settings_file`: where the window's own settings are kept; empty: they live only as long
    // as this run (scripts start from the defaults and write nothing).
    App(gfx::Window& w, gfx::Renderer& r, gfx::Audio& a, WindowHost& h, HostSettings settings,
        std::filesystem::path settings_file, bool keep_old_as_bad);

    void attach(Runner& runner) { runner_ = &runner; }

    void draw(Runtime& rt);
    void lay_out(Runtime& rt);
    void present();

    int run_interactive(std::optional<double> seconds);
    // Writes the window's settings (size, full screen, volume) when they changed.
    void save_settings();

    // ---- SessionPort
    void mute(bool muted) override { audio_.set_muted(muted); }
    void suspend_audio(bool suspended) override { audio_.pause_all(suspended); }
    void host_setting(HostAction action) override;

    // ---- scripts (app_script.cpp)
    void after_frame_script(Runner& runner);
    bool intercept(Runner& runner, const Command& c);
    std::optional<std::string> window_check(const Runner& runner, const Condition& c);
    void forget_run();

  private:
    // What the window did since the last look (F11, a drag of its border), kept as settings.
    void note_window(const gfx::InputEvents& ev);
    void apply_settings();

    // app_script.cpp
    void click(Runner& runner, const Command& c);
    void click_ad(Runner& runner, const std::string& name);
    void screenshot(Runner& runner, const std::string& file);
    bool drive_by_keys(Runner& runner, const Command& c);
    void key(Runner& runner, const Command& c);
    void window_event(Runner& runner, const Command& c);
    void pad(Runner& runner, const Command& c);
    void touch(Runner& runner, const Command& c);
    void tilt(Runner& runner, const Command& c);
    // Polls what a command pushed and handles it as a person's input, then draws.
    void take_pushed(Runner& runner);
    std::string layout_problem(const Runner& runner);
    std::optional<std::string> focus_problem(const Runner& runner, const std::string& target);
    void resize(Runner& runner, int w, int h);
    bool settle_size(int w, int h);
    void autopilot_by_keys(Runner& runner, double seconds);
    void autopilot_by_pad(Runner& runner, double seconds);
    void autopilot_by_touch(Runner& runner, double seconds);
    void lift_pilot_brake(Runner& runner);
    gfx::PixelRect on_screen_rect(Runner& runner, const std::string& target, const char* what);

    gfx::Window& window_;
    gfx::Renderer& renderer_;
    gfx::Audio& audio_;
    WindowHost& host_;
    Runner* runner_ = nullptr;
    Session session_;
    HostSettings settings_, saved_;
    std::filesystem::path settings_file_;
    bool keep_old_as_bad_ = false;

#ifdef __EMSCRIPTEN__
    // A page shows only the frame drawn before it gets control back: a script draws for its
    // screenshots and its end, so a tour takes seconds.
    static constexpr int kScriptDrawEvery = 0;
    web::BrowserPlay browser_;
#else
    // One frame drawn per 5 s of a script's game time keeps the drawing path exercised while
    // a tour plays; more would spend a tour's time in software GL on frames nobody sees.
    static constexpr int kScriptDrawEvery = 300;
#endif
    int64_t script_frames_ = 0;
    bool script_keys_ = false;  // the script holds driving keys down
    bool script_pad_ = false;   // ... pad buttons or axes off their rest
    float script_tilt_ = 0;     // ... the device tilted
    int64_t keys_at_ = 0;
    // Where each of the script's fingers went down (drawable pixels), by its ID.
    std::unordered_map<int, std::pair<float, float>> fingers_;
    // The control the touch autopilot's brake finger holds since it arrived, or null.
    const void* pilot_brake_ = nullptr;
};

}  // namespace slog
