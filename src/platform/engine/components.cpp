/*
 * Gives the stock components their behaviour, and the describe() tables through which scene files,
 * buttons and zone events reach their fields and operations by name. Setters store the new value
 * first and then write a trace line, building its text only while the runtime is tracing. Starting
 * or stopping a sound also goes on to the runtime's host. Button clicks and zone entries share one
 * path: find a component by class name on a target object, then hand the operation's name to
 * call_by_name(). register_engine_classes() puts all the tables into a registry.
 */
#include "platform/engine/components.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/engine/runtime.h"

namespace slog {

// ---- Animator ----------------------------------------------------------------------------

void Animator::describe(ClassBuilder<Animator>& b) {
    // Loading writes straight into enabled_, past set_enabled(), so a value from a scene file
    // leaves no trace line. The parameters are not described, so a scene file cannot set them.
    b.field("enabled", &Animator::enabled_).field("animation", &Animator::animation);
}

void Animator::set_enabled(bool on) {
    enabled_ = on;
    Runtime& rt = runtime();
    if (rt.tracing()) rt.trace("animator", object().path() + (on ? " enabled" : " disabled"));
}

// Parameters live in a small list searched from the front; a name not seen before is appended, so
// each name occurs once. A call that repeats the current value is still traced.
void Animator::set_bool(const std::string& param, bool v) {
    auto it =
        std::find_if(params_.begin(), params_.end(), [&](auto& p) { return p.first == param; });
    if (it == params_.end())
        params_.push_back({param, v});
    else
        it->second = v;
    Runtime& rt = runtime();
    if (rt.tracing()) rt.trace("animator", object().path() + " " + param + " " + fmt_bool(v));
}

bool Animator::get_bool(const std::string& param) const {
    for (auto& p : params_)
        if (p.first == param) return p.second;
    // A parameter that was never set reads as false, the same as one set to false.
    return false;
}

// ---- AudioSource -------------------------------------------------------------------------

void AudioSource::describe(ClassBuilder<AudioSource>& b) {
    // clip_field() also marks the string as a sound name, which lets `check` look for its file.
    // Play and Stop become reachable from bindings, as in "AudioSource.Play".
    b.clip_field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::play_on_awake)
        .field("volume", &AudioSource::volume)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop);
}

std::vector<std::filesystem::path> clip_files(const std::filesystem::path& sounds_dir,
                                              const std::string& clip) {
    // The extension is appended, not swapped in, so a dot in the clip's name survives: "step.1"
    // gives "step.1.wav".
    return {sounds_dir / (clip + ".wav"), sounds_dir / (clip + ".ogg")};
}

// One playable file is enough: a broken .wav is forgotten when the .ogg beside it is good.
// Otherwise a file that exists but cannot be read is reported ahead of one that is absent.
std::string clip_problem(const std::filesystem::path& sounds_dir, const std::string& clip) {
    std::string missing, unreadable;
    for (auto& file : clip_files(sounds_dir, clip)) {
        // The error_code overloads keep a failing file system query from throwing; such a file
        // counts as missing.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            missing += (missing.empty() ? "no " : " or ") + file.string();
            continue;
        }
        // The header says what it is: a RIFF WAVE or an Ogg stream.
        char head[12] = {};
        std::ifstream in;
        if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
        bool read = in.is_open() && in.read(head, sizeof head);
        // Built with an explicit length because the header may hold zero bytes. In a WAVE file,
        // bytes 0-3 are "RIFF", 4-7 a size that is not looked at, and 8-11 "WAVE", so substr(8) is
        // exactly four characters.
        std::string_view h(head, sizeof head);
        bool ok = file.extension() == ".wav" ? h.starts_with("RIFF") && h.substr(8) == "WAVE"
                                             : h.starts_with("OggS");
        if (read && ok) return {};
        unreadable += (unreadable.empty() ? "" : "; ") + file.string() +
                      (!in.is_open() ? ": cannot be opened as a file"
                       : !read       ? ": too short for a sound file"
                                     : ": not a sound file");
    }
    if (!unreadable.empty()) return "sound clip '" + clip + "' cannot be read: " + unreadable;
    return "sound clip '" + clip + "' is missing: " + missing;
}

// There is no test of playing_, so a second play() reaches the host again.
void AudioSource::play() {
    Runtime& rt = runtime();
    if (!object().active()) return;  // an inactive source plays nothing
    playing_ = true;
    if (rt.tracing()) rt.trace("play", object().path() + " " + clip);
    rt.host().audio_play(*this);
}

void AudioSource::stop() {
    Runtime& rt = runtime();
    // Makes repeated stops harmless: on_disable() calls this whether or not a sound was started,
    // and only a started one is traced and passed to the host.
    if (!playing_) return;
    playing_ = false;
    if (rt.tracing()) rt.trace("stop", object().path());
    rt.host().audio_stop(*this);
}

// Every time its object becomes active, as a scene's sources are set up to do: a mud splat
// shown again splats again.
void AudioSource::on_enable() {
    if (play_on_awake) play();
}

// A source whose object goes inactive stops, as a stop() would (and is traced as one).
void AudioSource::on_disable() {
    stop();
}

// ---- Light, Camera, UIText ---------------------------------------------------------------

template <>
struct FieldTraits<Light::Color> {
    // This specialisation must stay above Light::describe(), whose field("color") instantiates it.
    static void bind(Light::Color& out, const Value& v, Binder&) {
        if (!v.is_array() || v.as_array().size() < 3 || v.as_array().size() > 4)
            throw_field("expected [r, g, b] or [r, g, b, a] in 0..255");
        // Alpha starts at 255, so a three-number colour is opaque: [255, 51, 0] becomes 1, 0.2, 0
        // with alpha 1.
        float f[4] = {255, 255, 255, 255};
        for (std::size_t i = 0; i < v.as_array().size(); ++i) {
            auto& e = v.as_array()[i];
            if (!e.is_number()) throw_field("expected colour components as numbers");
            f[i] = float_field(e.as_number());
        }
        out = {f[0] / 255, f[1] / 255, f[2] / 255, f[3] / 255};
    }
    static std::string show(const Light::Color& c) {
        return "[" + fmt_num(c.r * 255) + ", " + fmt_num(c.g * 255) + ", " + fmt_num(c.b * 255) +
               ", " + fmt_num(c.a * 255) + "]";
    }
    static void remap(Light::Color&, const Remap&) {}
    static void label(Light::Color&, const std::string*) {}
};

void Light::describe(ClassBuilder<Light>& b) {
    b.field("color", &Light::color_)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("directional", &Light::directional);
}

void Light::set_color(Color c) {
    color_ = c;
    Runtime& rt = runtime();
    if (!rt.tracing()) return;
    // Clamping and rounding affect the trace alone; color_ keeps the value as given. For example
    // 0.5 is traced as 128, and 1.5 as 255.
    auto q = [](float v) {
        return std::to_string(static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    };
    rt.trace("light", object().path() + " " + q(c.r) + " " + q(c.g) + " " + q(c.b) + " " + q(c.a));
}

void Camera::describe(ClassBuilder<Camera>& b) {
    b.field("fov", &Camera::fov).field("depth", &Camera::depth);
}

void UIText::describe(ClassBuilder<UIText>& b) {
    b.field("text", &UIText::text_);
}

void UIText::set_text(std::string t) {
    // The trace below must read text_, since t has been moved from.
    text_ = std::move(t);
    Runtime& rt = runtime();
    if (rt.tracing()) rt.trace("text", object().path() + " " + text_);
}

// ---- Button ------------------------------------------------------------------------------

// {"target": "Canvas/Panel", "call": "GamePlay1.Pause", "arg": 2}  or
// {"target": "Canvas/Panel", "active": false}
void FieldTraits<ButtonBinding>::bind(ButtonBinding& out, const Value& v, Binder& b) {
    if (!v.is_object()) throw_field("expected a binding object");
    const Value* t = v.find("target");
    if (!t) throw_field("binding without a target");
    FieldTraits<Ref<Object>>::bind(out.target, *t, b);
    // "call" wins when both keys are present. The list's bind passes a fresh binding, so in the
    // "active" case component stays empty, and that emptiness is what later marks a set-active
    // binding.
    if (const Value* call = v.find("call")) {
        if (!call->is_string()) throw_field("binding 'call' must be \"Class.Operation\"");
        const std::string s(call->as_string());
        auto dot = s.find('.');
        // Both halves must be non-empty; an empty component would turn the call into a set-active.
        // The split is at the first dot: "GamePlay1.Pause" has it at 9, giving "GamePlay1" and
        // "Pause".
        if (dot == std::string::npos || dot == 0 || dot + 1 == s.size())
            throw_field("binding 'call' must be \"Class.Operation\", found \"" + s + "\"");
        out.component = s.substr(0, dot);
        out.op = s.substr(dot + 1);
        if (const Value* a = v.find("arg")) {
            int n = 0;
            FieldTraits<int>::bind(n, *a, b);
            out.arg = n;
        }
    } else if (const Value* a = v.find("active")) {
        FieldTraits<bool>::bind(out.active, *a, b);
    } else {
        throw_field("binding needs \"call\" or \"active\"");
    }
}

std::string FieldTraits<ButtonBinding>::show(const ButtonBinding& v) {
    std::string s = FieldTraits<Ref<Object>>::show(v.target);
    if (v.component.empty()) return s + " active " + fmt_bool(v.active);
    s += " " + v.component + "." + v.op;
    if (v.arg) s += " " + std::to_string(*v.arg);
    return s;
}

void Button::describe(ClassBuilder<Button>& b) {
    b.field("interactable", &Button::interactable_)
        .field("onClick", &Button::onClick)
        .field("onLockedClick", &Button::onLockedClick);
}

void Button::set_interactable(bool on) {
    interactable_ = on;
    Runtime& rt = runtime();
    if (rt.tracing()) rt.trace("interactable", object().path() + " " + fmt_bool(on));
}

bool Button::can_press() const {
    // A destroyed object is refused as well, whatever its active flag says.
    return interactable_ && object().active() && !object().destroyed();
}

void run_bindings(Runtime& rt, List<ButtonBinding>& bindings, const std::string& owner) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        // Each binding gets its own guard, so an exception ends that binding and not the loop.
        // Likewise the return inside leaves only the lambda.
        rt.guard([&] {
            ButtonBinding& bnd = bindings[i];
            Object& target = bnd.target.get();
            if (bnd.component.empty()) {
                target.set_active(bnd.active);
                return;
            }
            Component* c = target.get(bnd.component);
            if (!c)
                throw SceneError(owner + ": object '" + target.local_path() + "' has no " +
                                 bnd.component);
            call_by_name(*c, bnd.op, bnd.arg);
        });
    }
}

void Button::press() {
    // can_press() is not consulted here; a caller that wants that rule must test it first.
    run_bindings(runtime(), onClick, "button " + object().local_path());
}

void Button::press_locked() {
    if (interactable_) return;  // an open button's press is a press
    run_bindings(runtime(), onLockedClick, "button " + object().local_path());
}

// ---- ZoneEvent ---------------------------------------------------------------------------

void ZoneEvent::describe(ClassBuilder<ZoneEvent>& b) {
    b.field("target", &ZoneEvent::target)
        .field("component", &ZoneEvent::component)
        .field("op", &ZoneEvent::op)
        .field("tag", &ZoneEvent::tag)
        .field("once", &ZoneEvent::once)
        .field("hasArg", &ZoneEvent::has_arg)
        .field("arg", &ZoneEvent::arg);
}

void ZoneEvent::on_trigger_enter(Object& other) {
    if (!other.compare_tag(tag) || (once && fired_)) return;
    // Set before the target is looked up and called, so a `once` zone is spent even if the call
    // throws, and cannot fire again if the operation itself causes another entry.
    fired_ = true;
    Object& t = target.get();
    Component* c = t.get(component);
    if (!c)
        throw SceneError("ZoneEvent on " + object().local_path() + ": '" + t.local_path() +
                         "' has no " + component);
    // hasArg tells an argument of 0 from no argument at all.
    call_by_name(*c, op, has_arg ? std::optional<int>(arg) : std::nullopt);
}

Animator& animator_of(Object& o) {
    auto* a = o.get<Animator>();
    if (!a) throw SceneError("object '" + o.local_path() + "' has no Animator");
    return *a;
}

void register_engine_classes(ClassRegistry& reg) {
    // These strings are the names that scene files and "Class.Operation" bindings use, and they
    // prefix field labels in errors, so renaming one breaks the scenes that mention it.
    register_class<Animator>(reg, "Animator");
    register_class<AudioSource>(reg, "AudioSource");
    register_class<Light>(reg, "Light");
    register_class<Camera>(reg, "Camera");
    register_class<UIText>(reg, "UIText");
    register_class<Button>(reg, "Button");
    register_class<ZoneEvent>(reg, "ZoneEvent");
}

}  // namespace slog
