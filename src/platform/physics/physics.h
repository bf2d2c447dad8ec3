#pragma once
// Rigid bodies with linear drag and box trigger zones. Bodies report zone enter / stay / leave
// to the behaviours of both objects.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/object.h"

namespace slog {

template <class T>
class ClassBuilder;
class ClassRegistry;

void register_physics_classes(ClassRegistry& reg);

class RigidBody : public Cloneable<RigidBody> {
  public:
    static void describe(ClassBuilder<RigidBody>& b);
    float drag() const { return drag_; }
    void set_drag(float d);  // traced
    Vec3 velocity;
    Vec3 size{2, 2, 4};  // the box that meets zones, centred on the object
    bool is_kinematic = false;
    void attach(Runtime& rt) override;
    void detach(Runtime& rt) override;

  private:
    float drag_ = 0.01f;
    friend class Physics;
};

class BoxZone : public Cloneable<BoxZone> {
  public:
    static void describe(ClassBuilder<BoxZone>& b);
    Vec3 size{4, 4, 4};
    Vec3 center;  // offset from the object
    bool contains(Vec3 p, Vec3 half_extent) const;
    void attach(Runtime& rt) override;
    void detach(Runtime& rt) override;
};

class Physics {
  public:
    void add(RigidBody* b) { bodies_.push_back(b); }
    void add(BoxZone* z) { zones_.push_back(z); }
    void remove(RigidBody* b);
    void remove(BoxZone* z);
    // One step: integrate, find overlaps, deliver enter / stay / leave.
    void step(Runtime& rt, float dt);
    // What a script's `zone` command does: the physics report without the geometry.
    static void report(Runtime& rt, Object& body, Object& zone,
                       int kind);  // 0 enter 1 stay 2 leave
    std::size_t body_count() const { return bodies_.size(); }
    // Drops entries removed during a step.
    void compact();
    std::span<RigidBody* const> bodies() const { return bodies_; }

  private:
    struct Contact {
        RigidBody* body;
        BoxZone* zone;
        bool seen;
        bool fresh;  // entered this step: no stay yet
    };
    std::vector<RigidBody*> bodies_;
    std::vector<BoxZone*> zones_;
    std::vector<Contact> contacts_;
};

}  // namespace slog
