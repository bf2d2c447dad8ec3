#pragma once
// The vehicle kit: mobile input mode, simple truck dynamics, chase camera, waypoint mover and the
// drivable route of a level (what the autopilot follows).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/class_desc.h"

namespace slog {

enum class ControlMode { TouchScreen, SteeringWheel, Gyro };
std::string_view to_string(ControlMode m);

// A line the kit has for the player (a truck set back on its route): each gets the next number,
// so whoever shows them can tell what came since it last looked.
struct Announcement {
    uint64_t seq = 0;
    std::string text;
};

// Process-wide kit settings (the kit keeps them across scenes).
struct KitState {
    ControlMode mode = ControlMode::TouchScreen;
    Announcement announced;
};
void set_control_mode(Runtime& rt, ControlMode m);  // traced
ControlMode control_mode(Runtime& rt);
void announce(Runtime& rt, std::string text);
const Announcement& last_announcement(Runtime& rt);

// Drives its object's rigid body as a four-wheeled truck: throttle through an engine force
// curve, steering with a lock that narrows with speed, brakes, and engine braking that stops a
// released truck in a few seconds. The rigid body's drag is the game's brake on top; from drag
// 3 up the wheels lock as well. A truck on its side or roof, or stuck with no wheel on the
// ground, for 3 s is set back upright on the nearest point of the level's route.
class VehicleController : public Cloneable<VehicleController, Behaviour> {
  public:
    static void describe(ClassBuilder<VehicleController>& b);
    float acceleration = 6;  // m/s² at full throttle from standstill
    // Past the tyres' grip (about 1.1 g) no engine could pull harder.
    static constexpr Range kAcceleration{0, 12, "m/s²"};
    float max_speed = 16;  // m/s, where the engine has nothing left
    static constexpr Range kMaxSpeed{0.5, 100, "m/s"};
    float turn_rate = 1.2f;  // rad/s the front wheels turn toward the wanted lock
    static constexpr Range kTurnRate{0.05, 20, "rad/s"};
    bool can_control = true;        // false: input is ignored
    float throttle = 0, steer = 0;  // last applied input
    float speed() const;
    // Speed along the truck's heading on the ground, negative in reverse: what a speedometer
    // reads (the springs' bobbing at rest is no speed).
    float ground_speed() const;
    float wheel_spin = 0;  // radians, for drawing
    // Front wheel angle at full lock at `speed`, and the radius of that turn.
    float lock_at(float speed) const;
    float turn_radius(float speed) const;
    // The highest speed at which a turn of `radius` can still be taken (0: not even at rest).
    float top_speed_for_turn(float radius) const;
    float steer_angle() const { return steer_angle_; }
    // The same as a share of the lock at the present speed: -1 full left to 1 full right, the
    // measure of the steer input.
    float steer_share() const;
    float upset_time() const { return upset_time_; }
    void awake() override;
    void fixed_update() override;

    static constexpr float kFullLock = 0.6f;   // radians at standstill
    static constexpr float kRecoverAfter = 3;  // s upset or stuck before the truck is set back

  private:
    void recover();
    float steer_angle_ = 0, upset_time_ = 0;
};

class ChaseCamera : public Cloneable<ChaseCamera, Behaviour> {
  public:
    static void describe(ClassBuilder<ChaseCamera>& b);
    Ref<Object> target;
    float distance() const { return distance_; }
    float height() const { return height_; }
    void set(float distance, float height);  // traced; clamped to the ranges
    void late_update() override;
    float distance_ = 8;  // behind the target
    static constexpr Range kDistance{0, 100, "m"};
    float height_ = 3;  // above the target
    static constexpr Range kHeight{-20, 50, "m"};
};

// Moves its object along the waypoints at `speed` units per second; 0 holds still.
class WaypointMover : public Cloneable<WaypointMover, Behaviour> {
  public:
    static void describe(ClassBuilder<WaypointMover>& b);
    RefList<Object> waypoints;
    bool loop = false;
    float speed() const { return speed_; }
    void set_speed(float s);  // traced; clamped to kSpeed
    void update() override;
    float speed_ = 0;  // units per second
    static constexpr Range kSpeed{0, 100, "m/s"};
    std::size_t next_ = 0;
};

// The drivable line through a level, for the autopilot and the HUD: points in order, in world
// space, ending at the finish, and the level's objective in a line.
class Route : public Cloneable<Route> {
  public:
    static void describe(ClassBuilder<Route>& b);
    List<Vec3> points;
    static constexpr Range kPoint{-100000, 100000, "m"};
    float radius = 3;  // how close counts as reached
    static constexpr Range kRadius{0.01, 1000, "m"};
    std::string objective;
    // How far before the last point the finish line lies: the route runs on past it, so a
    // truck braked at the finish comes to rest on the line.
    float finish_before = 0;
    static constexpr Range kFinishBefore{0, 1000, "m"};
};

// Where a position stands along a route: the leg it is nearest to, the next point to make for,
// and the way left to the route's end along its legs.
struct RouteProgress {
    std::size_t leg = 0;   // between points leg and leg + 1
    std::size_t next = 0;  // the point to make for
    float to_end = 0;      // metres on the ground
};
// Points closer than `reached` on the ground count as reached: the next one is the point after.
RouteProgress route_progress(const Route& r, Vec3 at, float reached = 6);

// The route of the level in play: the first active object in the active scene that carries one.
Route* active_route(Runtime& rt);

// The object's mover; a scene error naming the object when it has none.
WaypointMover& mover_of(Object& o);

void register_kit_classes(ClassRegistry& reg);

}  // namespace slog
