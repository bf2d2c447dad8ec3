#pragma once
// The vehicle kit: mobile input mode, simple truck dynamics, chase camera, waypoint mover and the
// drivable route of a level (what the autopilot follows).
#include <string>
#include <string_view>

#include "platform/engine/class_desc.h"

namespace slog {

enum class ControlMode { TouchScreen, SteeringWheel, Gyro };
std::string_view to_string(ControlMode m);

// Process-wide kit settings (the kit keeps them across scenes).
struct KitState {
    ControlMode mode = ControlMode::TouchScreen;
};
void set_control_mode(Runtime& rt, ControlMode m);  // traced
ControlMode control_mode(Runtime& rt);

// Throttle and steering move the truck; the rigid body's drag slows it.
class VehicleController : public Cloneable<VehicleController, Behaviour> {
  public:
    static void describe(ClassBuilder<VehicleController>& b);
    float acceleration = 6;         // m/s² at full throttle
    float max_speed = 16;           // m/s
    float turn_rate = 1.2f;         // rad/s at full lock and speed
    bool can_control = true;        // false: input is ignored
    float throttle = 0, steer = 0;  // last applied input
    float speed() const;
    float wheel_spin = 0;  // radians, for drawing
    void fixed_update() override;
};

class ChaseCamera : public Cloneable<ChaseCamera, Behaviour> {
  public:
    static void describe(ClassBuilder<ChaseCamera>& b);
    Ref<Object> target;
    float distance() const { return distance_; }
    float height() const { return height_; }
    void set(float distance, float height);  // traced
    void late_update() override;
    float distance_ = 8, height_ = 3;
};

// Moves its object along the waypoints at `speed` units per second; 0 holds still.
class WaypointMover : public Cloneable<WaypointMover, Behaviour> {
  public:
    static void describe(ClassBuilder<WaypointMover>& b);
    RefList<Object> waypoints;
    bool loop = false;
    float speed() const { return speed_; }
    void set_speed(float s);  // traced
    void update() override;
    float speed_ = 0;
    std::size_t next_ = 0;
};

// The drivable line through a level, for the autopilot: points in order, in world space.
class Route : public Cloneable<Route> {
  public:
    static void describe(ClassBuilder<Route>& b);
    List<Vec3> points;
    float radius = 3;  // how close counts as reached
};

void register_kit_classes(ClassRegistry& reg);

}  // namespace slog
