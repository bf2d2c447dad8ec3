// The desktop game: one window that draws every scene of the runner, takes mouse, touch, keys
// and pads, and plays sound. With --script it plays the script on the headless clock, drawing
// each frame; `press` clicks through SDL's event queue and `screenshot` reads the frame.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "host/autopilot.h"
#include "host/options.h"
#include "host/runner.h"
#include "host/setup.h"
#include "host/window/audio.h"
#include "host/window/key_pilot.h"
#include "host/window/renderer.h"
#include "host/window/scene_view.h"
#include "host/window/scene_view_parts.h"
#include "host/window/ui_input.h"
#include "host/window/window.h"
#include "host/window/window_platform.h"
#include "platform/engine/components.h"
#include "platform/kit/kit.h"
#ifdef __EMSCRIPTEN__
#include "host/web/page.h"
#include "host/web/play.h"
#endif

namespace slog {

namespace {

constexpr int kWidth = 1280, kHeight = 720;
// A frame longer than this (a stall, a debugger) advances the game by this much only.
constexpr int64_t kMaxFrameUs = 100000;

// What the engine asks of the device, served by the window and the mixer.
class WindowHost : public Host {
  public:
    explicit WindowHost(gfx::Audio& audio) : audio_(audio) {}

    void open_link(const std::string& url) override { gfx::Window::open_url(url); }
    // Shared text lands on the clipboard, ready to paste wherever the player likes.
    void set_clipboard(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
#ifdef __EMSCRIPTEN__
    // The browser's share sheet where it has one (the page decides).
    void share(const std::string& subject, const std::string& text) override {
        web::share(subject, text);
    }
#endif
    void quit() override {
        quit_ = true;
    }
    void audio_play(const AudioSource& src) override {
        stop_voice(&src);
        // A vehicle's own source is its engine: its pitch follows the truck (engine_tone).
        bool engine = src.object().get<VehicleController>() != nullptr;
        if (int h = audio_.play(src.clip, src.loop, src.volume, engine)) voices_[&src] = h;
    }
    // The engine of the player's truck: pitch and volume from its speed and throttle.
    void engine_tone(const AudioSource& src, float speed, float max_speed, float throttle) {
        auto it = voices_.find(&src);
        if (it == voices_.end()) return;
        gfx::EngineTone t = gfx::engine_tone(speed, max_speed, throttle);
        audio_.set_pitch(it->second, t.pitch);
        audio_.set_gain(it->second, src.volume * t.gain);
    }
    void audio_stop(const AudioSource& src) override {
        stop_voice(&src);
    }
    void audio_volume(float v) override {
        audio_.set_volume(v);
    }
    void pause_audio(bool paused) {
        audio_.pause_all(paused);
    }
    void target_frame_rate(int fps) override {
        fps_ = std::max(0, fps);
    }
    // Never sleeping (-1) keeps the screen on; any other setting leaves it to the system.
    void screen_sleep(int timeout) override {
        gfx::Window::set_screensaver(timeout != -1);
    }

    bool quit_requested() const {
        return quit_;
    }
    int fps() const {
        return fps_;
    }
    void silence() {
        audio_.stop_all();
        voices_.clear();
    }

  private:
    void stop_voice(const AudioSource* src) {
        auto it = voices_.find(src);
        if (it == voices_.end()) return;
        audio_.stop(it->second);
        voices_.erase(it);
    }

    gfx::Audio& audio_;
    std::unordered_map<const AudioSource*, int> voices_;
    bool quit_ = false;
    int fps_ = 0;
};

void push_key(SDL_Scancode sc, bool down) {
    gfx::Window::push_key(sc, down);
}

// Whether the active scene has an on-screen driving control anywhere, shown or not.
bool has_drive_controls(Runtime& rt) {
    Scene* scene = rt.active_scene();
    if (!scene) return false;
    std::function<bool(const Object&)> has = [&](const Object& o) {
        const Value* ui = o.visual().find("ui");
        if (ui && ui->is_object() && sv::str(ui, "control")) return true;
        for (const Object* child : o.children())
            if (has(*child)) return true;
        return false;
    };
    for (const Object* root : scene->roots())
        if (has(*root)) return true;
    return false;
}

class App {
  public:
    App(gfx::Window& w, gfx::Renderer& r, WindowHost& h) : window_(w), renderer_(r), host_(h) {
        view_.on_forget_terrain = [this](const gfx::Terrain* t) { renderer_.forget_terrain(t); };
    }

    void attach(Runner& runner) { runner_ = &runner; }

    void draw(Runtime& rt) {
        lay_out(rt);
        present();
    }

    // The view of this frame: what a click hits, what the engine sounds like.
    void lay_out(Runtime& rt) {
        if (Object* v = find_player_vehicle(rt)) {
            auto* vc = v->get<VehicleController>();
            auto* src = v->get<AudioSource>();
            if (vc && src && src->is_playing())
                host_.engine_tone(*src, vc->speed(), vc->max_speed, rt.input().throttle);
        }
        int w = 0, h = 0;
        window_.size(&w, &h);
        view_.build(rt, w, h, held());
    }

    void present() {
        int w = 0, h = 0;
        window_.size(&w, &h);
        renderer_.draw(view_.frame(), w, h);
    }

    // Controls held by a pointer or worked by a key, drawn pressed.
    std::span<const void* const> held() {
        held_.assign(pointers_.held_keys().begin(), pointers_.held_keys().end());
        held_.insert(held_.end(), key_worked_.begin(), key_worked_.end());
        return held_;
    }

    // ---- the interactive loop --------------------------------------------------------

    int run_interactive(std::optional<double> seconds) {
        Runner& runner = *runner_;
        uint64_t freq = SDL_GetPerformanceFrequency();
        uint64_t last = SDL_GetPerformanceCounter();
        bool focused = true, minimised = false, paused = false;
        int64_t played_us = 0;
        while (!host_.quit_requested() && !runner.runtime().device().quit_requested()) {
            gfx::InputEvents ev = window_.poll();
            if (ev.quit) break;
            Runtime& rt = runner.runtime();
            if (ev.focus_lost) focused = false;
            if (ev.focus_gained) focused = true;
            if (ev.background) minimised = true;
            if (ev.foreground) minimised = false;
            if (ev.focus_lost) pointers_.release_all();
            if (paused != (minimised || !focused)) {
                paused = minimised || !focused;
                rt.app_pause(paused);
            }
            if (ev.background) host_.pause_audio(true);  // silent while minimised
            if (ev.foreground) host_.pause_audio(false);
            uint64_t now = SDL_GetPerformanceCounter();
            int64_t dt = static_cast<int64_t>((now - last) * 1000000 / freq);
            last = now;
            if (minimised) {
                // In the background the game stands still, as a phone app would.
#ifdef __EMSCRIPTEN__
                web::wait_until_shown();
#else
                SDL_Delay(50);
#endif
                continue;
            }
            dt = std::clamp<int64_t>(dt, 0, kMaxFrameUs);
            handle_input(rt, ev, dt * 1e-6f);
            runner.frame(dt);  // draws and swaps in after_frame
            played_us += dt;
            if (seconds && played_us >= static_cast<int64_t>(*seconds * 1e6)) break;
#ifdef __EMSCRIPTEN__
            browser_.after_frame(rt);
            // One game frame per animation frame: the browser paces the page.
            web::next_animation_frame();
            continue;
#endif
            if (int fps = host_.fps(); fps > 0) {
                uint64_t budget = freq / static_cast<uint64_t>(fps);
                uint64_t spent = SDL_GetPerformanceCounter() - now;
                if (spent < budget)
                    SDL_Delay(static_cast<uint32_t>((budget - spent) * 1000 / freq));
            }
        }
        return 0;
    }

    void handle_input(Runtime& rt, const gfx::InputEvents& ev, float dt) {
        if (ev.back) back_action();
        bool horn = ev.horn();
        if (horn && !horn_held_) {
            int i = find_button(view_.hits(), kHornWords);
            if (i >= 0) press_hit(view_.hits()[i]);
        }
        horn_held_ = horn;
        for (const gfx::PointerEvent& pe : ev.pointer) {
            int hit = pointers_.handle(pe, view_.hits());
            if (hit >= 0) press_hit(view_.hits()[hit]);
        }
        apply_drive(rt, ev, dt);
    }

    // Keys and the pad work the on-screen controls, so they drive only while those show and can
    // be reached: never during an intro, at the finish, paused or behind a panel.
    void apply_drive(Runtime& rt, const gfx::InputEvents& ev, float dt) {
        DriveInput wanted{ev.throttle(), ev.steer(), ev.braking()};
        bool gyro = control_mode(rt) == ControlMode::Gyro;
        tilt_ = follow_tilt(tilt_, gyro ? ev.steer() : 0.0f, dt);
        key_worked_.clear();
        DriveInput keys = keys_through_controls(wanted, view_.hits(), gyro, tilt_, &key_worked_);
        DriveInput touch = pointers_.controls(view_.hits());
        DriveInput d = combine_drive(keys, touch, false, 0);
        Input& in = rt.input();
        in.throttle = d.throttle;
        in.steer = d.steer;
        in.brake = d.brake;
        PointerInput::Frame f = pointers_.take_frame();
        in.pointer_held = f.held;
        in.pointer_down = in.pointer_down || f.down;
        in.pointer_up = in.pointer_up || f.up;
        in.mouse_x += f.mouse_x;
    }

    // Esc and the pad's back button: the top-most open panel's Resume or Back, else the
    // screen's Pause or Back (see back_button).
    void back_action() {
        int i = back_button(view_.hits());
        if (i >= 0) press_hit(view_.hits()[i]);
    }

    bool press_hit(const UiHit& hit) {
        if (hit.ad_action != UiHit::AdAction::None) return press_ad(hit.ad_action);
        Object* o = hit.object;
        if (!o || o->destroyed()) return false;
        auto* b = o->get<Button>();
        if (!b || !b->can_press()) return false;
        b->press();
        return true;
    }

    // The stand-ins' own buttons do what `sdk close` and `consent accept|close` do.
    bool press_ad(UiHit::AdAction a) {
        Runtime& rt = runner_->runtime();
        switch (a) {
            case UiHit::AdAction::CloseAd:
                return rt.ads_stand_in().close();
            case UiHit::AdAction::ConsentAccept:
                return rt.consent_stand_in().accept();
            case UiHit::AdAction::ConsentClose:
                return rt.consent_stand_in().close();
            case UiHit::AdAction::None:
                break;
        }
        return false;
    }

    // ---- scripts ---------------------------------------------------------------------

    void after_frame_script(Runner& runner) {
        // The script owns the input: a person's clicks and keys are not mixed into it. Keys the
        // script holds (`key down`) work the controls each frame, as a held key does.
        gfx::InputEvents ev = window_.poll();
        int64_t now = runner.clock_us();
        if (script_keys_) apply_drive(runner.runtime(), ev, (now - keys_at_) * 1e-6f);
        keys_at_ = now;
        // Every frame is laid out (clicks and keys meet this frame's screen), but a script's
        // frames are drawn at two per second: software GL would otherwise spend most of a
        // window tour drawing frames nobody looks at. Screenshots always draw.
        lay_out(runner.runtime());
#ifdef __EMSCRIPTEN__
        web::yield_slice();  // the page's events and the driver's trace between frames
#endif
        if (kScriptDrawEvery > 0 && ++script_frames_ % kScriptDrawEvery == 0) {
            present();
            window_.swap();
        }
    }

    bool intercept(Runner& runner, const Command& c) {
        using Op = Command::Op;
        switch (c.op) {
            case Op::Press:
                click(runner, c);
                return true;
            case Op::Screenshot:
                screenshot(runner, c.target);
                return true;
            case Op::Drive:
                return drive_by_keys(runner, c);
            case Op::Key:
                key(runner, c);
                return true;
            case Op::WindowSize:
                resize(runner, c.width, c.height);
                return true;
            case Op::Autopilot:
                // Keys reach the kit only through on-screen controls: a scene that has none
                // at all (the engine's demo field) is driven as headless, straight into the kit.
                if (!has_drive_controls(runner.runtime())) return false;
                autopilot_by_keys(runner, c.seconds);
                return true;
            case Op::Expect:
                if (c.cond.kind != Condition::Kind::Layout) return false;
                expect_layout(runner);
                return true;
            case Op::Relaunch:
                // The old runtime goes without unloading its scenes: drop what it left playing
                // and everything cached from it.
                host_.silence();
                view_.reset();
                pointers_.release_all();
                return false;
            default:
                return false;
        }
    }

    // `press ad:AdClose` (or ad:ConsentAccept, ad:ConsentClose): a click on a button that the
    // SDK stand-ins draw, through the same path as any other click.
    void click_ad(Runner& runner, const std::string& name) {
        Runtime& rt = runner.runtime();
        int w = 0, h = 0;
        window_.size(&w, &h);
        view_.build(rt, w, h, pointers_.held_keys());
        auto hits = view_.hits();
        int i = -1;
        for (std::size_t k = 0; k < hits.size(); ++k)
            if (hits[k].ad_action != UiHit::AdAction::None && *hits[k].name == name)
                i = static_cast<int>(k);
        if (i < 0) throw ScriptFailure(2, "no ad button '" + name + "' on screen");
        const gfx::PixelRect& r = hits[i].rect;
        window_.push_click(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
        gfx::InputEvents ev = window_.poll();
        bool pressed = false;
        for (const gfx::PointerEvent& pe : ev.pointer) {
            int hit = pointers_.handle(pe, view_.hits());
            if (hit >= 0) pressed = press_hit(view_.hits()[hit]) || pressed;
        }
        pointers_.take_frame();
        if (!pressed)
            throw ScriptFailure(2, "the click on ad button '" + name + "' pressed nothing");
        rt.run_posted();  // what it causes runs before the next line, as for `sdk close`
    }

    void click(Runner& runner, const Command& c) {
        if (c.target.starts_with("ad:")) return click_ad(runner, c.target.substr(3));
        Object& o = runner.resolve(c.target);
        auto* b = o.get<Button>();
        if (!b) throw ScriptFailure(2, o.path() + " has no Button");
        if (!o.active()) throw ScriptFailure(2, "button " + o.path() + " is not active");
        if (!b->interactable())
            throw ScriptFailure(2, "button " + o.path() + " is not interactable");
        Runtime& rt = runner.runtime();
        int w = 0, h = 0;
        window_.size(&w, &h);
        view_.build(rt, w, h, held());  // the layout as it stands now
        auto rect = view_.rect_of(o);
        if (!rect || rect->w <= 0 || rect->h <= 0)
            throw ScriptFailure(2, "button " + o.path() + " is not on screen");
        float x = rect->x + rect->w * 0.5f, y = rect->y + rect->h * 0.5f;
        std::string at = " at (" + std::to_string(static_cast<int>(x)) + ", " +
                         std::to_string(static_cast<int>(y)) + ")";
        int top = hit_test(view_.hits(), x, y);
        if (top < 0 || view_.hits()[top].object != &o)
            throw ScriptFailure(
                2, "a click" + at + " on " + o.path() + " hits " +
                       (top < 0                    ? std::string("nothing pressable")
                        : view_.hits()[top].object ? view_.hits()[top].object->path()
                                                   : "the ads SDK's " + *view_.hits()[top].name));
        window_.push_click(x, y);
        // The click goes the way a person's does: SDL's queue, the poll, the hit test, the
        // button. It is handled before the next frame, so the script's clock is untouched.
        gfx::InputEvents ev = window_.poll();
        bool pressed = false;
        for (const gfx::PointerEvent& pe : ev.pointer) {
            int hit = pointers_.handle(pe, view_.hits());
            if (hit >= 0) pressed = press_hit(view_.hits()[hit]) || pressed;
        }
        PointerInput::Frame f = pointers_.take_frame();
        Input& in = rt.input();
        in.pointer_down = in.pointer_down || f.down;
        in.pointer_up = in.pointer_up || f.up;
        if (!pressed)
            throw ScriptFailure(2, "the click" + at + " on " + o.path() + " pressed nothing");
    }

    void screenshot(Runner& runner, const std::string& file) {
        draw(runner.runtime());
        std::string err;
        if (!window_.screenshot_png(file, &err)) throw ScriptFailure(2, "screenshot: " + err);
        window_.swap();
    }

    // Full-stick `drive` commands go through the keyboard: arrow keys pushed into SDL's queue
    // and read back by the poll, as a person holding them. Partial input has no key and is fed
    // straight in by the runner.
    bool drive_by_keys(Runner& runner, const Command& c) {
        auto whole = [](double v) { return v == -1 || v == 0 || v == 1; };
        if (!whole(c.throttle) || !whole(c.steer)) return false;
        std::vector<SDL_Scancode> keys;
        if (c.throttle > 0) keys.push_back(SDL_SCANCODE_UP);
        if (c.throttle < 0) keys.push_back(SDL_SCANCODE_DOWN);
        if (c.steer > 0) keys.push_back(SDL_SCANCODE_RIGHT);
        if (c.steer < 0) keys.push_back(SDL_SCANCODE_LEFT);
        for (SDL_Scancode k : keys) push_key(k, true);
        int64_t last = runner.clock_us();
        runner.run_for(std::llround(c.seconds * 1e6), [&] {
            gfx::InputEvents ev = window_.poll();
            int64_t now = runner.clock_us();
            apply_drive(runner.runtime(), ev, (now - last) * 1e-6f);
            last = now;
            return true;
        });
        for (SDL_Scancode k : keys) push_key(k, false);
        gfx::InputEvents ev = window_.poll();
        apply_drive(runner.runtime(), ev, 0);
        tilt_ = 0;
        return true;
    }

    // `key down|up KEY`: a real key event, read back by the poll and handled as a person's
    // key: Esc on the top-most panel, F11, H, and the driving keys through the controls.
    void key(Runner& runner, const Command& c) {
        SDL_Scancode sc = SDL_GetScancodeFromName(c.target.c_str());
        if (sc == SDL_SCANCODE_UNKNOWN) throw ScriptFailure(2, "unknown key '" + c.target + "'");
        Runtime& rt = runner.runtime();
        int w = 0, h = 0;
        window_.size(&w, &h);
        view_.build(rt, w, h, held());  // the screen as it stands after the last command
        push_key(sc, c.on);
        gfx::InputEvents ev = window_.poll();
        handle_input(rt, ev, 0);
        const gfx::KeyState& k = ev.keys;
        script_keys_ = k.up || k.down || k.left || k.right || k.brake;
        keys_at_ = runner.clock_us();
        if (ev.resized) settle_size(-1, -1);
        draw(rt);  // the layout as the key left it, for a click or a screenshot next
        window_.swap();
    }

    // `expect layout`: the frame as it would be drawn now has every pressable button and
    // control inside the window and under no other visible UI element.
    void expect_layout(Runner& runner) {
        int w = 0, h = 0;
        window_.size(&w, &h);
        view_.build(runner.runtime(), w, h, held());
        auto covers = view_.covered_buttons();
        if (covers.empty()) return;
        throw ScriptFailure(1, "found " + describe(covers.front(), w, h));
    }

    static std::string describe(const UiCover& c, int w, int h) {
        auto box = [](const gfx::PixelRect& r) {
            auto i = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
            return "(" + i(r.x) + ", " + i(r.y) + ", " + i(r.w) + "x" + i(r.h) + ")";
        };
        std::string what = c.button->path() + " " + box(c.rect);
        if (!c.by)
            return what + " outside the " + std::to_string(w) + "x" + std::to_string(h) + " window";
        return what + " covered by " + c.by->path() + " " + box(c.other);
    }

    // `window size W H`: the window is resized as a person dragging its border would, and the
    // next frame is laid out for the new drawable size.
    void resize(Runner& runner, int w, int h) {
        if (window_.fullscreen()) window_.set_fullscreen(false);
        window_.set_size(w, h);
        if (!settle_size(w, h))
            throw ScriptFailure(2, "the window did not take the size " + std::to_string(w) + "x" +
                                       std::to_string(h));
        draw(runner.runtime());
        window_.swap();
    }

    // Polls until the window reports the size asked for (-1: any change the system makes),
    // as a window manager may take a moment. False when it never does.
    bool settle_size(int w, int h) {
        for (int i = 0; i < 100; ++i) {
            window_.poll();
            int ww = 0, wh = 0;
            window_.window_size(&ww, &wh);
            if (w < 0 || (ww == w && wh == h)) return true;
#ifdef __EMSCRIPTEN__
            web::yield_now();
#else
            SDL_Delay(10);
#endif
        }
        return false;
    }

    // The route autopilot in the window: what it wants becomes arrow keys (and Space) held
    // and released through SDL's queue, which reach the kit through the on-screen controls.
    void autopilot_by_keys(Runner& runner, double seconds) {
        Runtime& rt = runner.runtime();
        Autopilot ap;
        KeyPilot pilot;
        // Start from the keys held now (a `key down` before), so each change is a real edge.
        const gfx::KeyState now = window_.poll().keys;
        ArrowKeys held{now.up, now.down, now.left, now.right, now.brake};
        auto set_keys = [&](const ArrowKeys& k) {
            const std::pair<bool ArrowKeys::*, SDL_Scancode> map[] = {
                {&ArrowKeys::up, SDL_SCANCODE_UP},
                {&ArrowKeys::down, SDL_SCANCODE_DOWN},
                {&ArrowKeys::left, SDL_SCANCODE_LEFT},
                {&ArrowKeys::right, SDL_SCANCODE_RIGHT},
                {&ArrowKeys::brake, SDL_SCANCODE_SPACE}};
            for (auto [field, sc] : map)
                if (k.*field != held.*field) push_key(sc, k.*field);
            held = k;
        };
        auto wanted = [&](bool* driving) {
            Input& in = rt.input();
            *driving = ap.step(runner.runtime());
            return DriveInput{in.throttle, in.steer, in.brake};
        };
        bool driving = false;
        DriveInput want = wanted(&driving);
        if (!driving && ap.state() != Autopilot::State::Arrived)
            throw ScriptFailure(2, ap.state() == Autopilot::State::NoVehicle
                                       ? "no active player vehicle to drive"
                                       : "the active scene has no active Route");
        int64_t last = runner.clock_us();
        bool fresh = true;
        runner.run_for(std::llround(seconds * 1e6), [&] {
            if (!fresh) want = wanted(&driving);
            fresh = false;
            if (!driving) return false;
            auto* vc = ap.vehicle() ? ap.vehicle()->get<VehicleController>() : nullptr;
            set_keys(pilot.next(want, vc ? vc->steer_share() : 0.0f));
            gfx::InputEvents ev = window_.poll();
            int64_t now = runner.clock_us();
            apply_drive(runner.runtime(), ev, (now - last) * 1e-6f);
            last = now;
            return true;
        });
        // At the route's end the truck is held on the brake, as the headless autopilot leaves it.
        ArrowKeys end;
        end.brake = ap.state() == Autopilot::State::Arrived;
        set_keys(end);
        gfx::InputEvents ev = window_.poll();
        apply_drive(runner.runtime(), ev, 0);
        script_keys_ = end.brake;
        keys_at_ = runner.clock_us();
    }

  private:
    gfx::Window& window_;
    gfx::Renderer& renderer_;
    WindowHost& host_;
    Runner* runner_ = nullptr;
    SceneView view_;
    PointerInput pointers_;
    float tilt_ = 0;
    bool horn_held_ = false;
    std::vector<const void*> key_worked_, held_;
#ifdef __EMSCRIPTEN__
    // A page shows only the frame drawn before it gets control back: a script draws for its
    // screenshots and its end, so a tour takes seconds.
    static constexpr int kScriptDrawEvery = 0;
    web::BrowserPlay browser_;
#else
    static constexpr int kScriptDrawEvery = 30;
#endif
    int64_t script_frames_ = 0;
    bool script_keys_ = false;  // the script holds driving keys down
    int64_t keys_at_ = 0;
};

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

    gfx::Window window;
    gfx::WindowOptions wo;
    wo.title = "Slogmire";
    wo.width = kWidth;
    wo.height = kHeight;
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
    App app(window, renderer, host);
    RunnerConfig cfg = setup->config;
    cfg.host = &host;
    if (script) {
        cfg.after_frame = [&app](Runner& r) { app.after_frame_script(r); };
        cfg.intercept = [&app](Runner& r, const Command& c) { return app.intercept(r, c); };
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
        code = script ? runner.run_script(*script, platform.first_command)
                      : app.run_interactive(o.seconds);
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
