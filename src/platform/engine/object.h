#pragma once
// Scene objects and the components attached to them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/range.h"
#include "platform/engine/ref.h"
#include "platform/engine/sequence.h"
#include "platform/engine/value.h"

namespace slog {

class Runtime;
class Scene;
class Object;
struct ClassDesc;

class Component {
  public:
    virtual ~Component() = default;
    Object& object() const { return *object_; }
    Runtime& runtime() const;
    const ClassDesc* desc() const { return desc_; }
    // Copy for a template instance; references keep pointing where the original's did,
    // except those the instancing remaps into the copy.
    virtual std::unique_ptr<Component> clone() const = 0;
    // Called once when the component joins a live scene and when it leaves it.
    virtual void attach(Runtime&) {}
    virtual void detach(Runtime&) {}

  private:
    friend class Object;
    friend class Runtime;
    friend struct ClassDesc;
    Object* object_ = nullptr;
    const ClassDesc* desc_ = nullptr;
};

template <class T, class Base = Component>
class Cloneable : public Base {
  public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

// A component with the lifecycle callbacks of a classic component engine.
class Behaviour : public Component {
  public:
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void fixed_update() {}
    virtual void on_trigger_enter(Object& other) {}
    virtual void on_trigger_stay(Object& other) {}
    virtual void on_trigger_exit(Object& other) {}
    virtual void on_app_pause(bool paused) {}
    virtual void on_destroy() {}

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool active_and_enabled() const;

    // Runs the sequence at once up to its first wait. `name` is what stop-by-name and traces use.
    void start_sequence(Seq seq, std::string_view name = {});
    // Starts the named sequence of this behaviour's class; false (and an error log) when absent.
    bool start_sequence(std::string_view name);
    void stop_all_sequences();
    // Runs operation `op` of this behaviour once, after `seconds` of scaled time.
    void invoke(std::string_view op, double seconds);
    void cancel_invoke(std::string_view op = {});

    void attach(Runtime&) override;
    void detach(Runtime&) override;

  private:
    friend class Runtime;
    friend class Object;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
};

class Object {
  public:
    Object(Runtime& rt, Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Runtime& runtime() const { return *rt_; }
    Scene& scene() const { return *scene_; }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool compare_tag(std::string_view t) const { return tag_ == t; }

    bool active_self() const { return active_self_; }
    bool active() const { return active_; }  // in the hierarchy
    void set_active(bool on);
    bool destroyed() const { return !life_->alive; }
    const std::shared_ptr<Life>& life() const { return life_; }
    Ref<Object> ref() { return Ref<Object>(this, life_); }

    Object* parent() const { return parent_; }
    std::span<Object* const> children() const { return children_; }
    // First child; a scene error when there is none.
    Object& first_child() const;
    void set_parent(Object* p);

    Vec3 local_position() const { return local_pos_; }
    // A scene file places an object within 100 km of its parent: the physics stays precise there.
    static constexpr Range kPosition{-100000, 100000, "m"};
    Quat local_rotation() const { return local_rot_; }
    void set_local_position(Vec3 p) {
        local_pos_ = p;
        mark_moved();
    }
    void set_local_rotation(Quat q) {
        local_rot_ = q;
        mark_moved();
    }
    Vec3 position() const {
        if (world_stale_) update_world();
        return world_pos_;
    }
    Quat rotation() const {
        if (world_stale_) update_world();
        return world_rot_;
    }
    // Set by game code: traced as `place`.
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    // Moved by physics, movers and cameras: not traced.
    void move_to(Vec3 p);
    Vec3 forward() const { return rotation().rotate({0, 0, 1}); }

    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    Ref<T> get_ref() const {
        T* t = get<T>();
        return t ? Ref<T>(t, life_) : Ref<T>();
    }
    Component* get(std::string_view class_name) const;
    Component& add(std::unique_ptr<Component> c, const ClassDesc* desc = nullptr);
    template <class T>
    T& add() {
        return static_cast<T&>(add(std::make_unique<T>()));
    }
    std::span<const std::unique_ptr<Component>> components() const { return components_; }

    // "Scene:a/b" for traces; local_path() is "a/b".
    std::string path() const;
    std::string local_path() const;

    // Optional drawing data from the scene file; the headless core only carries it.
    const Value& visual() const { return visual_; }
    void set_visual(Value v) { visual_ = std::move(v); }

  private:
    friend class Runtime;
    friend class Scene;
    friend class Behaviour;
    void refresh_active(bool parent_active, std::vector<Object*>& changed);
    // World transforms are cached; a stale object has only stale descendants, so marking stops
    // at the first one already stale.
    void mark_moved() {
        if (world_stale_) return;
        world_stale_ = true;
        for (Object* c : children_) c->mark_moved();
    }
    void update_world() const;

    Runtime* rt_;
    Scene* scene_;
    std::string name_, tag_ = "Untagged";
    bool active_self_ = true;
    bool active_ = false;  // becomes true when the object goes live
    bool live_ = false;    // part of a running scene (callbacks run)
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    Vec3 local_pos_;
    Quat local_rot_;
    mutable Vec3 world_pos_;
    mutable Quat world_rot_;
    mutable bool world_stale_ = true;
    std::vector<std::unique_ptr<Component>> components_;
    Value visual_;
};

}  // namespace slog
