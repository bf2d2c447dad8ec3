#pragma once
// Scene objects and the components attached to them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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
class Behaviour;
class Pool;
struct ClassDesc;

// The pool a runtime makes its objects and components in.
Pool& pool_of(Runtime& rt);

class Component {
  public:
    virtual ~Component() = default;
    // `new (pool) T` makes a component in a runtime's pool (a null pool: the global heap); a
    // small header before each says where its memory goes back to.
    static void* operator new(std::size_t n) { return operator new(n, nullptr); }
    static void* operator new(std::size_t n, Pool* pool);
    static void operator delete(void* p);
    static void operator delete(void* p, Pool*) { operator delete(p); }
    Object& object() const { return *object_; }
    Runtime& runtime() const { return *rt_; }
    const ClassDesc* desc() const { return desc_; }
    // The behaviour this component is, without a dynamic cast; null for plain components.
    Behaviour* as_behaviour();
    // Copy for a template instance; references keep pointing where the original's did,
    // except those the instancing remaps into the copy.
    virtual std::unique_ptr<Component> clone() const = 0;
    // Where copies of this component are made: its runtime's pool once it is on an object.
    Pool* pool() const { return rt_ ? &pool_of(*rt_) : nullptr; }
    // Called once when the component joins a live scene and when it leaves it.
    virtual void attach(Runtime&) {}
    virtual void detach(Runtime&) {}

  private:
    friend class Object;
    friend class Runtime;
    friend class Behaviour;
    friend struct ClassDesc;
    Runtime* rt_ = nullptr;  // the object's, kept here to spare callbacks a hop
    Object* object_ = nullptr;
    const ClassDesc* desc_ = nullptr;
    bool behaviour_ = false;
};

// The per-frame hooks a behaviour class overrides: the frame calls each hook only on the
// behaviours whose class has it, from a list of its own.
enum BehaviourHook : uint8_t { kHookFixed, kHookUpdate, kHookLate, kHookAppPause, kHookCount };
using HookMask = uint8_t;
inline constexpr HookMask kAllHooks = (1u << kHookCount) - 1;
template <class T>
constexpr HookMask hooks_of();

template <class T, class Base = Component>
class Cloneable : public Base {
  public:
    Cloneable() {
        // The most derived class is the last to set it.
        if constexpr (std::is_base_of_v<Behaviour, Base>) this->hooks_ = hooks_of<T>();
    }
    std::unique_ptr<Component> clone() const override {
        return std::unique_ptr<Component>(new (this->pool()) T(static_cast<const T&>(*this)));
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

    Behaviour() { behaviour_ = true; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool active_and_enabled() const;
    HookMask hooks() const { return hooks_; }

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
    template <class, class>
    friend class Cloneable;
    // Places in the runtime's hook lists and in its list of behaviours not started yet; a copy
    // (a template's instance) is in none of them.
    struct Slots {
        static constexpr uint32_t kNone = ~0u;
        uint32_t hook[kHookCount] = {kNone, kNone, kNone, kNone};
        uint32_t unstarted = kNone;
        Slots() = default;
        Slots(const Slots&) {}
        Slots& operator=(const Slots&) { return *this; }
    };
    HookMask hooks_ = kAllHooks;  // a class made without Cloneable gets every hook
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    Slots slots_;
};

inline Behaviour* Component::as_behaviour() {
    return behaviour_ ? static_cast<Behaviour*>(this) : nullptr;
}

// A hook counts as overridden when some class between T and Behaviour declares it.
template <class T>
constexpr HookMask hooks_of() {
    HookMask h = 0;
    if constexpr (!std::is_same_v<decltype(&T::fixed_update), void (Behaviour::*)()>)
        h |= 1u << kHookFixed;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>)
        h |= 1u << kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::late_update), void (Behaviour::*)()>)
        h |= 1u << kHookLate;
    if constexpr (!std::is_same_v<decltype(&T::on_app_pause), void (Behaviour::*)(bool)>)
        h |= 1u << kHookAppPause;
    return h;
}

class Object {
  public:
    // Objects are made by their scene (Scene::create). What a frame reads of an object (its
    // flags and world transform) lies with its Life on one line, in slabs of such records apart
    // from the rest of the object: a reference's liveness test and the read of the object's
    // position cost one line, and a large scene's records lie densely. Both parts outlive the
    // object while references to it remain.
    struct Deleter {
        void operator()(Object* o) const;
    };
    static std::unique_ptr<Object, Deleter> make(Runtime& rt, Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Runtime& runtime() const { return *d_->rt_; }
    Scene& scene() const { return *d_->scene_; }
    const std::string& name() const { return d_->name_; }
    void set_name(std::string n) { d_->name_ = std::move(n); }
    const std::string& tag() const { return d_->tag_; }
    void set_tag(std::string t) { d_->tag_ = std::move(t); }
    bool compare_tag(std::string_view t) const { return d_->tag_ == t; }

    bool active_self() const { return active_self_; }
    bool active() const { return active_; }  // in the hierarchy
    void set_active(bool on);
    bool destroyed() const;
    const std::shared_ptr<Life>& life() const { return d_->life_; }
    Ref<Object> ref() { return Ref<Object>(this, d_->life_); }

    Object* parent() const { return parent_; }
    std::span<Object* const> children() const { return d_->children_; }
    // First child; a scene error when there is none.
    Object& first_child() const;
    void set_parent(Object* p);

    Vec3 local_position() const { return d_->local_pos_; }
    // A scene file places an object within 100 km of its parent: the physics stays precise there.
    static constexpr Range kPosition{-100000, 100000, "m"};
    Quat local_rotation() const { return d_->local_rot_; }
    void set_local_position(Vec3 p) {
        d_->local_pos_ = p;
        mark_moved();
    }
    void set_local_rotation(Quat q) {
        d_->local_rot_ = q;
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
        for (auto& c : d_->components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    Ref<T> get_ref() const {
        T* t = get<T>();
        return t ? Ref<T>(t, d_->life_) : Ref<T>();
    }
    Component* get(std::string_view class_name) const;
    Component& add(std::unique_ptr<Component> c, const ClassDesc* desc = nullptr);
    template <class T>
    T& add() {
        return static_cast<T&>(add(std::unique_ptr<Component>(new (&pool_of(*d_->rt_)) T())));
    }
    std::span<const std::unique_ptr<Component>> components() const { return d_->components_; }

    // "Scene:a/b" for traces; local_path() is "a/b".
    std::string path() const;
    std::string local_path() const;

    // Optional drawing data from the scene file; the headless core only carries it.
    const Value& visual() const { return d_->visual_; }
    void set_visual(Value v);
    // The same, for a caller that has read the visual and knows whether it names a shape.
    void set_visual(Value v, bool shaped);
    // The visual data names a shape: the physics may build colliders from it.
    bool shaped() const { return shaped_; }

  private:
    friend class Runtime;
    friend class Scene;
    friend class Behaviour;
    friend class Physics;
    // What a frame does not read: apart from the record, in the block that the Life's count
    // keeps.
    struct Detail {
        Detail(Runtime& rt, Scene& scene, std::shared_ptr<Life> life, std::string name)
            : rt_(&rt), scene_(&scene), life_(std::move(life)), name_(std::move(name)) {}
        Runtime* rt_;
        std::vector<Object*> children_;
        std::vector<std::unique_ptr<Component>> components_;
        Vec3 local_pos_;
        Quat local_rot_;
        Scene* scene_;
        std::shared_ptr<Life> life_;
        std::string name_, tag_ = "Untagged";
        Value visual_;
    };
    struct Record;
    struct Block;
    explicit Object(Detail* d) : d_(d) {}
    Life& life_record();
    void refresh_active(bool parent_active, std::vector<Object*>& changed);
    // World transforms are cached; a stale object has only stale descendants, so marking stops
    // at the first one already stale.
    void mark_moved() {
        if (world_stale_) return;
        world_stale_ = true;
        if (zones_) zone_moved();
        for (Object* c : d_->children_) c->mark_moved();
    }
    void zone_moved();
    void update_world() const;

    mutable Vec3 world_pos_;
    mutable Quat world_rot_;
    bool active_self_ = true;
    bool active_ = false;  // becomes true when the object goes live
    bool live_ = false;    // part of a running scene (callbacks run)
    mutable bool world_stale_ = true;
    bool shaped_ = false;
    uint16_t zones_ = 0;  // trigger zones attached, whose grid hears of its moves
    Object* parent_ = nullptr;
    Detail* d_;
};

// The object's line: the object's frame fields, then its Life.
struct alignas(64) Object::Record {
    alignas(Object) std::byte object[sizeof(Object)];
    Life life;
};

inline bool Object::destroyed() const {
    return !reinterpret_cast<const Record*>(this)->life.alive;
}
inline Life& Object::life_record() {
    return reinterpret_cast<Record*>(this)->life;
}

using ObjectPtr = std::unique_ptr<Object, Object::Deleter>;

}  // namespace slog
