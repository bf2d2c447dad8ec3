#pragma once
// The physical world: the scene's terrain height fields, static colliders of its scenery,
// rigid bodies with linear drag, raycast vehicles, kinematic bodies for moved props, and box
// trigger zones that report enter / stay / leave to the behaviours of both objects. The physics
// library lives behind this header: only this folder's world.cpp includes it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/range.h"

namespace slog {

template <class T>
class ClassBuilder;
class ClassRegistry;
struct HeightField;

void register_physics_classes(ClassRegistry& reg);

// What a driver asks of a wheeled body for the next step.
struct VehicleDrive {
    float engine_force = 0;  // N along the chassis, shared by the driven wheels
    float brake = 0;         // m/s² of braking the wheels may apply
    bool hold = false;       // wheels locked: nothing rolls
    float steer = 0;         // front wheel angle, radians, positive toward +X
};

struct WheelState {
    bool touching = false;
    float compression = 0;  // m above the wheel's resting place (negative: hanging lower)
    float spin = 0;         // radians, for drawing
    Vec3 contact;           // world point under the wheel, when touching
};

// Every number of a body has its range beside it (see range.h): wide enough for trucks of their
// own handling, narrow enough that no mix of values in range can hang a step or blow it up.
class RigidBody : public Cloneable<RigidBody> {
  public:
    static void describe(ClassBuilder<RigidBody>& b);
    float drag() const { return drag_; }
    void set_drag(float d);  // traced; clamped to kDrag
    static constexpr Range kDrag{0, 100, "1/s"};
    Vec3 velocity;
    Vec3 size{2, 2, 4};  // the box that meets zones, centred on the object
    static constexpr Range kSize{0.05, 1000, "m"};
    bool is_kinematic = false;

    // The vehicle model, used once a driver marks the body wheeled. The object's origin is the
    // ground under the chassis when the truck stands at rest on level ground.
    bool wheeled = false;
    float mass = 1500;  // kg
    static constexpr Range kMass{100, 100000, "kg"};
    Vec3 chassis{2.4f, 1.4f, 5.6f};  // collision box of the body, clear of the wheels' travel
    static constexpr Range kChassis{0.2, 20, "m"};
    float wheel_radius = 0.54f;
    static constexpr Range kWheelRadius{0.1, 2, "m"};
    float suspension = 0.8f;  // rest length from the chassis floor to the wheel centre
    static constexpr Range kSuspension{0.05, 2, "m"};
    float wheel_base = 3.7f;  // front to rear axle
    static constexpr Range kWheelBase{0.5, 15, "m"};
    float track = 2.1f;  // left to right wheel
    static constexpr Range kTrack{0.5, 6, "m"};
    float stiffness = 20;  // suspension spring, per unit of mass
    static constexpr Range kStiffness{5, 200, "1/s²"};
    float grip = 1;  // the tyres' friction, as a share of a stock tyre's on each surface
    static constexpr Range kGrip{0.25, 4, ""};
    // How much of the tyres' side force leans the body over: 1 as a real one (a tall load
    // tips in a hard turn), the stock 0.1 keeps a truck on its wheels whatever it does.
    float roll_influence = 0.1f;
    static constexpr Range kRollInfluence{0, 1, ""};
    VehicleDrive drive;  // written by the driver each step
    // A trailer: hinged at `hitch_own` (this object's frame) to `hitch_at` on the object that
    // tows it (its frame). It swings up to `max_swing` degrees either side of straight (at the
    // limit the rig jack-knifes and the tower drags it round), pitches within `max_pitch` and
    // rolls freely, so either body can lie on its own slope.
    Ref<Object> hitch;
    Vec3 hitch_at{0, 1, -3.2f};
    Vec3 hitch_own{0, 1, 3.2f};
    static constexpr Range kHitchPoint{-20, 20, "m"};
    float max_swing = 70;  // degrees, below 90
    float max_pitch = 40;  // degrees, below 90
    static constexpr Range kHitchAngle{0, 89, "degrees"};
    // Coupling points this far apart mean the tower was placed, not driven: the next step sets
    // the trailer straight behind it. Game code sets `recouple` to ask for that placement.
    float hitch_snap = 1.0f;
    static constexpr Range kHitchSnap{0.05, 100, "m"};
    bool recouple = false;

    // Numbers that game code wrote out of range, back in range, each with an error line.
    void clamp_to_ranges();

    // Written by the physics each step.
    std::array<WheelState, 4> wheels;  // front left, front right, rear left, rear right
    int wheels_on_ground() const;
    Vec3 up{0, 1, 0};  // the chassis' up axis in the world
    Vec3 angular_velocity;
    // Height of the chassis centre above the object's origin.
    float ride_height() const;
    // The physics set the body back after its state stopped being finite; the driver reads and
    // clears it (the kit sets a truck back on its route).
    bool lost = false;

    void attach(Runtime& rt) override;
    void detach(Runtime& rt) override;

  private:
    float drag_ = 0.01f;
    uint32_t slot_ = 0;  // place in the physics' list of bodies
    friend class Physics;
};

class BoxZone : public Cloneable<BoxZone> {
  public:
    static void describe(ClassBuilder<BoxZone>& b);
    Vec3 size{4, 4, 4};
    static constexpr Range kSize{0, 100000, "m"};
    Vec3 center;  // offset from the object
    static constexpr Range kCenter{-100000, 100000, "m"};
    bool contains(Vec3 p, Vec3 half_extent) const;
    void attach(Runtime& rt) override;
    void detach(Runtime& rt) override;

  private:
    friend class Physics;
    uint32_t slot_ = 0;  // place in the physics' list of zones
};

class Physics {
  public:
    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    void add(RigidBody* b);
    void add(BoxZone* z);
    void remove(RigidBody* b);
    void remove(BoxZone* z);
    // An object that carries a zone moved (or its parent did): the zone grid is out of date.
    void zone_moved() { ++zone_moves_; }
    // One step: bring the world in line with the scene, move the bodies, find zone overlaps,
    // deliver enter / stay / leave.
    void step(Runtime& rt, float dt);
    // What a script's `zone` command does: the physics report without the geometry.
    static void report(Runtime& rt, Object& body, Object& zone,
                       int kind);  // 0 enter 1 stay 2 leave
    std::size_t body_count() const { return bodies_.size(); }
    // The active body hitched behind `tower` (its trailer), or null.
    const RigidBody* towed_by(const Object& tower) const;
    // Drops entries removed during a step.
    void compact();
    std::span<RigidBody* const> bodies() const { return bodies_; }

    // Objects appeared, went, or changed their active flag: colliders are rebuilt next step.
    // `shaped` says that some of them carry the visual data that colliders are built from;
    // otherwise only which terrains are near a body can have changed, and the next step checks
    // that without walking the scene.
    void world_changed(bool shaped = true) {
        if (shaped || structure_changed_)
            ++world_version_;
        else
            activity_changed_ = true;
    }
    // A live object got a component, a parent or visual data: the next change of the world
    // rebuilds it in full.
    void structure_changed() { structure_changed_ = true; }
    // Brings the colliders in line with the scene now (a step does it by itself).
    void sync(Runtime& rt);
    // The ground under (x, z): a terrain's height, or the flat plane at 0 of a scene without
    // terrain; nothing outside every terrain of a scene that has them.
    std::optional<float> ground_height(float x, float z) const;
    // Inside the playable area: over a terrain (or anywhere on the flat plane).
    bool inside_world(Vec3 p) const;
    // The first hit of a ray from `from` down to `to` against everything solid.
    std::optional<Vec3> ray(Vec3 from, Vec3 to) const;
    // The same, passing through the bodies of `ignore` (a camera's own truck and trailer).
    std::optional<Vec3> ray(Vec3 from, Vec3 to, std::span<const Object* const> ignore) const;
    std::span<const std::shared_ptr<const HeightField>> terrains() const;
    // Static colliders (terrains, walls and scenery) in the world now.
    std::size_t static_count() const;
    // Times a body was set back since the physics began, because its state stopped being finite
    // or because it fell off every terrain (each logged the first time for its body).
    std::size_t non_finite_count() const { return non_finite_; }
    std::size_t fell_off_count() const { return fell_off_; }

  private:
    struct Contact {
        RigidBody* body;
        BoxZone* zone;
        bool seen;
        bool fresh;  // entered this step: no stay yet
    };
    struct World;
    // Zones by the cells of a grid over X and Z that their boxes overlap, so that a body is
    // tested against the zones near it only. Rebuilt when zones come or go, move, or change
    // their box.
    struct ZoneGrid {
        std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
        std::vector<uint32_t> everywhere;  // too big to bin, or not finite: met by every body
        struct Box {
            Vec3 size, center;
            Vec3 at;  // the world centre
        };
        std::vector<Box> boxes;  // each zone's as binned
        std::size_t zones = 0;   // zones_.size() when built
        uint64_t moves = 0;      // zone_moves_ when built
        bool stale = true;
    };
    void zones_step(Runtime& rt);
    void bin_zones();
    // Indices of the zones that may hold the box `p` +- `h`, ascending, above `after`.
    void zones_near(Vec3 p, Vec3 h, int64_t after, std::vector<uint32_t>& out) const;
    bool grid_current() const {
        return !grid_.stale && grid_.zones == zones_.size() && grid_.moves == zone_moves_;
    }
    // Whether the terrains a sync would build differ from those it built last time.
    bool terrains_wanted_changed() const;
    void forget(RigidBody* b);  // drops the body's twin in the world
    std::vector<RigidBody*> bodies_;
    std::vector<BoxZone*> zones_;
    std::vector<Contact> contacts_;
    bool holes_ = false;  // removed entries wait for compact()
    ZoneGrid grid_;
    std::vector<uint32_t> near_;
    uint64_t zone_moves_ = 0;
    World& world();
    std::unique_ptr<World> world_;
    uint64_t world_version_ = 1, synced_version_ = 0;
    bool activity_changed_ = false, structure_changed_ = false;
    std::size_t non_finite_ = 0, fell_off_ = 0;
};

}  // namespace slog
