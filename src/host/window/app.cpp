// The desktop game: one window that draws every scene of the runner, takes mouse, touch, keys
// and pads, and plays sound. With --script it plays the script on the headless clock, drawing
// each frame; `press` clicks through SDL's event queue and `screenshot` reads the frame.
#include "host/window/app.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/autopilot.h"
#include "host/options.h"
#include "host/setup.h"
#include "host/window/window_platform.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"
#ifdef __EMSCRIPTEN__
#include "host/web/page.h"
#endif

namespace slog {

// ---- the engine's host ---------------------------------------------------------------------

void WindowHost::open_link(const std::string& url) {
    gfx::Window::open_url(url);
}

void WindowHost::set_clipboard(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

#ifdef __EMSCRIPTEN__
void WindowHost::share(const std::string& subject, const std::string& text) {
    web::share(subject, text);
}
#endif

void WindowHost::audio_play(const AudioSource& src) {
    stop_voice(&src);
    // A vehicle's own source is its engine: its pitch follows the truck (engine_tone).
    bool engine = src.object().get<VehicleController>() != nullptr;
    if (int h = audio_.play(src.clip, src.loop, src.volume, engine)) voices_[&src] = h;
}

void WindowHost::engine_tone(const AudioSource& src, float speed, float max_speed, float throttle) {
    auto it = voices_.find(&src);
    if (it == voices_.end()) return;
    gfx::EngineTone t = gfx::engine_tone(speed, max_speed, throttle);
    audio_.set_pitch(it->second, t.pitch);
    audio_.set_gain(it->second, src.volume * t.gain);
}

void WindowHost::screen_sleep(int timeout) {
    gfx::Window::set_screensaver(timeout != -1);
}

void WindowHost::silence() {
    audio_.stop_all();
    voices_.clear();
}

void WindowHost::stop_voice(const AudioSource* src) {
    auto it = voices_.find(src);
    if (it == voices_.end()) return;
    audio_.stop(it->second);
    voices_.erase(it);
}

// ---- the app -------------------------------------------------------------------------------

App::App(gfx::Window& w, gfx::Renderer& r, gfx::Audio& a, WindowHost& h, HostSettings settings,
         std::filesystem::path settings_file, bool keep_old_as_bad)
    : window_(w),
      renderer_(r),
      audio_(a),
      host_(h),
      session_(*this),
      settings_(settings),
      saved_(settings),
      settings_file_(std::move(settings_file)),
      keep_old_as_bad_(keep_old_as_bad) {
    session_.view().on_forget_terrain = [this](const gfx::Terrain* t) {
        renderer_.forget_terrain(t);
    };
    apply_settings();
}

void App::apply_settings() {
    audio_.set_master(settings_.volume / 100.0f);
}

void App::draw(Runtime& rt) {
    lay_out(rt);
    present();
}

// The view of this frame: what a click hits, what the engine sounds like.
void App::lay_out(Runtime& rt) {
    if (Object* v = find_player_vehicle(rt)) {
        auto* vc = v->get<VehicleController>();
        auto* src = v->get<AudioSource>();
        if (vc && src && src->is_playing())
            host_.engine_tone(*src, vc->speed(), vc->max_speed, rt.input().throttle);
    }
    int w = 0, h = 0;
    window_.size(&w, &h);
    session_.set_host_shown({settings_.volume, window_.fullscreen()});
    session_.lay_out(rt, w, h);
}

void App::present() {
    int w = 0, h = 0;
    window_.size(&w, &h);
    renderer_.draw(session_.view().frame(), w, h);
}

void App::host_setting(HostAction action) {
    switch (action) {
        case HostAction::VolumeDown:
        case HostAction::VolumeUp:
            settings_.volume = step_volume(settings_.volume, action == HostAction::VolumeUp);
            apply_settings();
            break;
        case HostAction::Fullscreen:
            window_.set_fullscreen(!window_.fullscreen());
            settings_.fullscreen = window_.fullscreen();
            break;
        case HostAction::None:
            break;
    }
    save_settings();
}

void App::note_window(const gfx::InputEvents& ev) {
    settings_.fullscreen = window_.fullscreen();
    if (ev.resized && !settings_.fullscreen && !session_.minimised()) {
        int w = 0, h = 0;
        window_.window_size(&w, &h);
        if (w >= kMinWindow && h >= kMinWindow && w <= kMaxWindow && h <= kMaxWindow)
            settings_.width = w, settings_.height = h;
    }
    // F11 is a choice to keep at once; a border drag is kept when the game ends.
    if (settings_.fullscreen != saved_.fullscreen) save_settings();
}

void App::save_settings() {
    if (settings_file_.empty() || settings_ == saved_) return;
    std::string err = write_host_settings(settings_file_, settings_, keep_old_as_bad_);
    if (!err.empty()) {
        // Said once; the game goes on with the settings it has.
        std::cerr << "slogmire: the window's settings are not kept: " << err << "\n";
        settings_file_.clear();
        return;
    }
    if (keep_old_as_bad_)
        std::cerr << "slogmire: kept the earlier settings file as " << settings_file_.string()
                  << ".bad\n";
    keep_old_as_bad_ = false;
    saved_ = settings_;
}

// ---- the interactive loop ------------------------------------------------------------------

int App::run_interactive(std::optional<double> seconds) {
    Runner& runner = *runner_;
    uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    int64_t played_us = 0;
    while (!host_.quit_requested() && !runner.runtime().device().quit_requested()) {
        gfx::InputEvents ev = window_.poll();
        if (ev.quit) break;
        note_window(ev);
        uint64_t now = SDL_GetPerformanceCounter();
        int64_t wall = static_cast<int64_t>((now - last) * 1000000 / freq);
        last = now;
        int w = 0, h = 0;
        window_.size(&w, &h);
        // A frame draws and swaps in after_frame; without one the ad on screen is drawn here.
        const bool played = session_.play(runner, ev, wall, w, h);
#ifdef __EMSCRIPTEN__
        if (played) web::count_frame();
#endif
        if (!played) {
            if (session_.minimised()) {
                // In the background the game stands still, as a phone app would.
#ifdef __EMSCRIPTEN__
                web::wait_until_shown();
#else
                SDL_Delay(50);
#endif
                continue;
            }
            draw(runner.runtime());
            window_.swap();
        }
        played_us += std::clamp<int64_t>(wall, 0, Session::kMaxFrameUs);
        if (seconds && played_us >= static_cast<int64_t>(*seconds * 1e6)) break;
#ifdef __EMSCRIPTEN__
        browser_.after_frame(runner.runtime());
        // One game frame per animation frame: the browser paces the page.
        web::next_animation_frame();
        continue;
#endif
        int fps = host_.fps();
        // Behind an ad nothing moves: no need to draw it faster than this.
        if (fps <= 0 && runner.runtime().ads_stand_in().on_screen()) fps = 30;
        if (fps > 0) {
            uint64_t budget = freq / static_cast<uint64_t>(fps);
            uint64_t spent = SDL_GetPerformanceCounter() - now;
            if (spent < budget) SDL_Delay(static_cast<uint32_t>((budget - spent) * 1000 / freq));
        }
    }
    // The size a person dragged the window to, for the next run.
    gfx::InputEvents end;
    end.resized = true;
    note_window(end);
    save_settings();
    return 0;
}

namespace {

std::optional<Script> read_script(const std::filesystem::path& file, int* code) {
    std::string text;
    try {
        text = read_input_file(file);
    } catch (const std::exception& e) {
        std::cerr << "slogmire: " << e.what() << "\n";
        *code = 2;
        return std::nullopt;
    }
    try {
        return parse_script(text, file.filename().string());
    } catch (const ScriptError& e) {
        std::cerr << file.filename().string() << ":" << e.line << ": " << e.what() << "\n";
        *code = 2;
        return std::nullopt;
    }
}

// Started from a desktop menu, the player sees no standard error: a failure to start is shown
// in a box too. Never in a script, which nobody would be there to click away.
int refuse_to_start(const std::string& why, bool interactive) {
    std::cerr << "slogmire: " << why << "\n";
#ifdef __EMSCRIPTEN__
    if (interactive) web::message(why);  // the page's own notice
#else
    if (interactive)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Slogmire cannot start", why.c_str(),
                                 nullptr);
#endif
    return 2;
}

}  // namespace

int run_window(const HostOptions& options) {
    return run_window(options, WindowPlatform{});
}

int run_window(const HostOptions& options, const WindowPlatform& platform) {
    HostOptions o = options;
    std::optional<Script> script;
    if (o.script) {
        int code = 0;
        script = read_script(*o.script, &code);
        if (!script) return code;
    }

    // A desktop has no store application: its links are web pages the browser can open.
    if (!o.settings)
        if (auto f = o.assets / "settings-desktop.json"; std::filesystem::exists(f)) o.settings = f;
    // The store is claimed before the window opens: a second game says so and never shows one.
    std::unique_ptr<HostSetup> setup;
    try {
        setup = make_host_setup(o);
        setup->store->claim(std::cerr);
    } catch (const std::exception& e) {
        return refuse_to_start(e.what(), !script);
    }

    // The window's own settings: a person's run keeps them in the config folder; a script
    // starts from the defaults every time and keeps nothing, so it plays the same anywhere.
    std::filesystem::path settings_file;
    HostSettingsFile host_file;
    if (!script) {
        settings_file = host_settings_path();
        host_file = read_host_settings(settings_file);
        for (const std::string& e : host_file.errors)
            std::cerr << "slogmire: " << e << "; that line is left out\n";
    }
    const HostSettings& hs = host_file.settings;

    gfx::Window window;
    gfx::WindowOptions wo;
    wo.title = "Slogmire";
    wo.width = hs.width;
    wo.height = hs.height;
    wo.fullscreen = hs.fullscreen;
    wo.vsync = true;
    std::string err;
    if (!window.open(wo, &err)) {
        std::cerr << "slogmire: cannot open the window: " << err << "\n";
        return 2;
    }
    gfx::Renderer renderer;
    // The game's own font first; a system font keeps the text readable when it is missing or
    // damaged, with one line saying so.
    std::vector<gfx::FontFiles> fonts{gfx::FontAtlas::game_files(o.assets)};
    for (const gfx::FontFiles& f : gfx::FontAtlas::system_files()) fonts.push_back(f);
    std::string font_problem;
    if (!renderer.init(&err, fonts, &font_problem)) {
        std::cerr << "slogmire: cannot draw: " << err << "\n";
        return 2;
    }
    if (!font_problem.empty()) std::cerr << "slogmire: " << font_problem << "\n";
    gfx::Audio audio;
    audio.set_logger([](const std::string& m) { std::cerr << "slogmire: " << m << "\n"; });
    audio.open((o.assets / "sounds").string());  // no device: logged once, silent

    WindowHost host(audio);
    App app(window, renderer, audio, host, hs, settings_file, !host_file.errors.empty());
    RunnerConfig cfg = setup->config;
    cfg.host = &host;
    cfg.on_relaunch = [&app](Runner&) { app.forget_run(); };
    if (script) {
        cfg.after_frame = [&app](Runner& r) { app.after_frame_script(r); };
        cfg.intercept = [&app](Runner& r, const Command& c) { return app.intercept(r, c); };
        cfg.window_check = [&app](const Runner& r, const Condition& c) {
            return app.window_check(r, c);
        };
    } else {
        cfg.after_frame = [&app, &window](Runner& r) {
            app.draw(r.runtime());
            window.swap();
        };
    }
    if (platform.configure) platform.configure(cfg);
    int code = 0;
    {
        Runner runner(cfg);
        app.attach(runner);
        if (platform.before_launch) platform.before_launch(runner);
        try {
            runner.launch();
        } catch (const std::exception& e) {
            return refuse_to_start(e.what(), !script);
        }
#ifdef __EMSCRIPTEN__
        // A script's page shows its first frame too, and its loading screen goes.
        if (script) {
            app.draw(runner.runtime());
            window.swap();
            web::ready();
        }
#endif
        // A relaunch the game asks for (Reset progress) loads build index 0 again.
        try {
            code = script ? runner.run_script(*script, platform.first_command)
                          : app.run_interactive(o.seconds);
        } catch (const std::exception& e) {
            std::cerr << "slogmire: " << e.what() << "\n";
            code = 2;
        }
        // The frame a script leaves on screen (where a browser page shows only what is drawn).
        if (script && runner.launched()) {
            app.draw(runner.runtime());
            window.swap();
        }
        host.silence();
    }
    renderer.shutdown();
    audio.close();
    window.close();
    return code;
}

}  // namespace slog
