#pragma once
// The engine's stock components: animation, audio, lights, cameras, UI and zone events.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/class_desc.h"

namespace slog {

class Animator : public Cloneable<Animator> {
  public:
    static void describe(ClassBuilder<Animator>& b);
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);  // enabling plays the object's animation
    void set_bool(const std::string& param, bool v);
    bool get_bool(const std::string& param) const;
    std::string animation;  // clip name, for the renderer

  private:
    bool enabled_ = false;
    std::vector<std::pair<std::string, bool>> params_;
};

class AudioSource : public Cloneable<AudioSource, Behaviour> {
  public:
    static void describe(ClassBuilder<AudioSource>& b);
    std::string clip;  // a sound file's name in the sounds folder, without its extension
    bool loop = false;
    bool play_on_awake = false;
    float volume = 1;
    void play();
    void stop();
    bool is_playing() const { return playing_; }
    void on_enable() override;
    void on_disable() override;

  private:
    bool playing_ = false;
};

// The files a clip may be, in the order the window tries them: NAME.wav, NAME.ogg.
std::vector<std::filesystem::path> clip_files(const std::filesystem::path& sounds_dir,
                                              const std::string& clip);
// What keeps a clip from playing: no file of its name, or none that can be read as a sound
// (naming each path). Empty when one can.
std::string clip_problem(const std::filesystem::path& sounds_dir, const std::string& clip);

class Light : public Cloneable<Light> {
  public:
    static void describe(ClassBuilder<Light>& b);
    struct Color {
        float r = 1, g = 1, b = 1, a = 1;
    };
    Color color() const { return color_; }
    static Color rgba255(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    void set_color(Color c);  // traced in 0-255
    float intensity = 1;
    float range = 10;
    bool directional = false;
    Color color_;  // as set in the scene file
};

class Camera : public Cloneable<Camera> {
  public:
    static void describe(ClassBuilder<Camera>& b);
    float fov = 60;
    int depth = 0;
};

class UIText : public Cloneable<UIText> {
  public:
    static void describe(ClassBuilder<UIText>& b);
    const std::string& text() const { return text_; }
    void set_text(std::string t);  // traced
    std::string text_;
};

// A button as an editor wires it: each binding calls an operation of a component, or sets an
// object's active flag, in order.
struct ButtonBinding {
    Ref<Object> target;
    std::string component;  // class name; empty for set-active
    std::string op;
    std::optional<int> arg;
    bool active = false;  // for set-active
};
template <>
struct FieldTraits<ButtonBinding> {
    static void bind(ButtonBinding& out, const Value& v, Binder& b);
    static std::string show(const ButtonBinding& v);
    static void remap(ButtonBinding& v, const Remap& m) {
        FieldTraits<Ref<Object>>::remap(v.target, m);
    }
    static void label(ButtonBinding& v, const std::string* l) { v.target.set_label(l); }
};

// Runs `bindings` in order; each failing binding logs its error (naming `owner`, e.g. "button
// Canvas/PlayBtn") and the next still runs.
void run_bindings(Runtime& rt, List<ButtonBinding>& bindings, const std::string& owner);

class Button : public Cloneable<Button> {
  public:
    static void describe(ClassBuilder<Button>& b);
    bool interactable() const { return interactable_; }
    void set_interactable(bool on);  // traced
    // Active in the hierarchy and interactable.
    bool can_press() const;
    // Runs the bindings; each failing binding logs an error and the next still runs.
    void press();
    // A press on the button while it is shown but not interactable (a locked level): runs
    // `onLockedClick` the same way, so the screen can say why nothing happened.
    void press_locked();
    List<ButtonBinding> onClick;
    List<ButtonBinding> onLockedClick;
    bool interactable_ = true;
};

// The level designer's binding: when an object tagged `tag` enters this object's zone, run
// operation or sequence `op` of `target`'s component `component`.
class ZoneEvent : public Cloneable<ZoneEvent, Behaviour> {
  public:
    static void describe(ClassBuilder<ZoneEvent>& b);
    Ref<Object> target;
    std::string component;
    std::string op;
    std::string tag = "Player";
    bool once = false;
    bool has_arg = false;
    int arg = 0;
    void on_trigger_enter(Object& other) override;

  private:
    bool fired_ = false;
};

// The object's animator; a scene error naming the object when it has none.
Animator& animator_of(Object& o);

void register_engine_classes(ClassRegistry& reg);

}  // namespace slog
