/*
 * Holds the driving kit: a truck controller, a camera that follows a target, an object mover and
 * route measuring. Each fixed step the controller turns the player's input into steering, engine
 * force and braking on the RigidBody's drive, and puts the truck back on the active route when it
 * has been upset or stuck too long. The control mode and the latest announcement live in one
 * KitState per Runtime, reached through the free functions.
 */
#include "platform/kit/kit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/runtime.h"

namespace slog {

std::string_view to_string(ControlMode m) {
    switch (m) {
        case ControlMode::SteeringWheel:
            return "SteeringWheel";
        case ControlMode::Gyro:
            return "Gyro";
        default:
            return "TouchScreen";
    }
}

void set_control_mode(Runtime& rt, ControlMode m) {
    rt.global<KitState>().mode = m;
    if (rt.tracing()) rt.trace("controlmode", std::string(to_string(m)));
}

ControlMode control_mode(Runtime& rt) {
    return rt.global<KitState>().mode;
}

// The number goes up even when the text is the same, so a reader that remembers the last number
// can tell a repeated announcement from an old one.
void announce(Runtime& rt, std::string text) {
    Announcement& a = rt.global<KitState>().announced;
    ++a.seq;
    a.text = std::move(text);
}

const Announcement& last_announcement(Runtime& rt) {
    return rt.global<KitState>().announced;
}

// ---- VehicleController -------------------------------------------------------------------

void VehicleController::describe(ClassBuilder<VehicleController>& b) {
    b.field("acceleration", &VehicleController::acceleration, kAcceleration)
        .field("maxSpeed", &VehicleController::max_speed, kMaxSpeed)
        .field("turnRate", &VehicleController::turn_rate, kTurnRate)
        .field("canControl", &VehicleController::can_control);
}

// Length of the whole velocity, so sliding and falling count too and it is never negative.
// ground_speed() gives the signed part along the truck's nose.
float VehicleController::speed() const {
    auto* body = object().get<RigidBody>();
    return body ? body->velocity.length() : 0.0f;
}

namespace {

constexpr float kLockFade = 6;     // m/s at which the lock has narrowed to half
constexpr float kRolling = 0.5f;   // m/s² of rolling resistance
constexpr float kEngineBrake = 1;  // 1/s: a released throttle sheds this share of speed a second
constexpr float kBrakeDecel = 8;   // m/s² with the brake pedal down
constexpr float kHoldDrag = 3;     // from this drag up the wheels lock

}  // namespace

WaypointMover& mover_of(Object& o) {
    auto* m = o.get<WaypointMover>();
    if (!m) throw SceneError("object '" + o.local_path() + "' has no WaypointMover");
    return *m;
}

// The first match in the scene's object order wins when several routes are active. Gives nullptr
// without a scene or a route, so callers must test it.
Route* active_route(Runtime& rt) {
    Scene* s = rt.active_scene();
    if (!s) return nullptr;
    for (auto& o : s->objects())
        if (o->active() && !o->destroyed())
            if (auto* r = o->get<Route>()) return r;
    return nullptr;
}

float VehicleController::ground_speed() const {
    auto* body = object().get<RigidBody>();
    return body ? dot(body->velocity, object().forward()) : 0.0f;
}

// Narrows the steering with speed in either direction: full lock at rest, half of it at 6 m/s, a
// third at 12 m/s.
float VehicleController::lock_at(float speed) const {
    return kFullLock / (1 + std::abs(speed) / kLockFade);
}

// Radius of the circle the truck follows at this speed's lock, from wheel base over tangent.
// Without a body it assumes a wheel base of 3.7.
float VehicleController::turn_radius(float speed) const {
    auto* body = object().get<RigidBody>();
    float base = body ? body->wheel_base : 3.7f;
    return base / std::tan(lock_at(speed));
}

// The inverse of turn_radius(): finds the lock the radius needs, then solves lock_at() for the
// speed. A lock of half kFullLock gives 6 * (2 - 1) = 6 m/s. A turn that needs full lock or more
// gives 0, and the floor on the radius avoids dividing by zero.
float VehicleController::top_speed_for_turn(float radius) const {
    auto* body = object().get<RigidBody>();
    float base = body ? body->wheel_base : 3.7f;
    float lock = std::atan(base / std::max(radius, 1e-3f));
    return lock >= kFullLock ? 0.0f : kLockFade * (kFullLock / lock - 1);
}

// The wheels' angle as a share of what the present speed allows. It can pass 1 for a moment while
// speeding up, since the lock narrows at once but the angle moves only at the turn rate.
float VehicleController::steer_share() const {
    auto* body = object().get<RigidBody>();
    float v = body ? dot(body->velocity, object().forward()) : 0.0f;
    return steer_angle_ / std::max(lock_at(v), 1e-3f);
}

void VehicleController::awake() {
    if (auto* body = object().get<RigidBody>()) body->wheeled = true;
}

void VehicleController::fixed_update() {
    auto* body = object().get<RigidBody>();
    if (!body) return;
    body->wheeled = true;
    Runtime& rt = runtime();
    // Numbers that game code set out of range come back into it, each with an error line,
    // before the engine's pull is worked out from them.
    body->clamp_to_ranges();
    acceleration = in_range(kAcceleration, acceleration, *this, "VehicleController.acceleration");
    max_speed = in_range(kMaxSpeed, max_speed, *this, "VehicleController.maxSpeed");
    turn_rate = in_range(kTurnRate, turn_rate, *this, "VehicleController.turnRate");
    // The physics had to set the truck back where it last was sound: it goes on the route.
    if (std::exchange(body->lost, false)) recover();
    const Input& in = rt.input();
    // Without control the input reads as zero, so the truck coasts and its wheels straighten; the
    // brake pedal is ignored further down for the same reason.
    throttle = can_control ? std::clamp(in.throttle, -1.0f, 1.0f) : 0.0f;
    steer = can_control ? std::clamp(in.steer, -1.0f, 1.0f) : 0.0f;
    float dt = rt.fixed_delta_time();
    Object& o = object();
    float v = dot(body->velocity, o.forward());
    // The stick asks for a share of the lock at this speed, and the angle then moves toward it by
    // at most turn_rate * dt a step, so steering is never instant.
    float wanted = steer * lock_at(v);
    steer_angle_ += std::clamp(wanted - steer_angle_, -turn_rate * dt, turn_rate * dt);

    // The engine pulls hardest from standstill and has nothing left at top speed; pushing
    // against the way the truck rolls brakes it first.
    auto pull = [&](float u) { return std::max(0.0f, 1 - u * u * u); };
    // `pull` falls with the cube of the speed share: at half of top speed 1 - 0.125 leaves 0.875
    // of the force, and at or above top speed nothing is left.
    float force = 0, brake = 0;
    float m = body->mass;
    if (throttle > 0) {
        if (v < -0.5f)
            brake = kBrakeDecel * throttle;
        else
            force = throttle * m * acceleration * pull(std::max(v, 0.0f) / max_speed);
    } else if (throttle < 0) {
        // Reverse tops out at 40% of the forward maximum. The half metre per second of slack lets
        // the engine take over just before the truck has fully stopped.
        float top = max_speed * 0.4f;
        if (v > 0.5f)
            brake = kBrakeDecel * -throttle;
        else
            force = throttle * m * acceleration * pull(std::max(-v, 0.0f) / top);
    }
    // The pedal overrides the throttle: engine force is dropped and the brake is at its full
    // value.
    if (in.brake && can_control) brake = std::max(brake, kBrakeDecel), force = 0;
    if (force == 0 && brake == 0) {
        brake = kRolling + kEngineBrake * std::abs(v);  // coasting
    } else if (force != 0 && std::abs(v) > 0.3f) {
        // Rolling resistance acts against the motion. The result keeps at least a sliver of force
        // in the throttle's direction, so resistance alone can neither cancel nor reverse the
        // pull.
        float roll = m * kRolling * (v > 0 ? 1.0f : -1.0f);
        force = force > 0 ? std::max(force - roll, 1e-3f) : std::min(force - roll, -1e-3f);
    }
    body->drive.engine_force = force;
    body->drive.brake = brake;
    body->drive.hold = body->drag() >= kHoldDrag;
    body->drive.steer = steer_angle_;
    // Distance rolled over radius gives the turn in radians; it runs backwards in reverse.
    wheel_spin += v * dt / std::max(body->wheel_radius, 0.1f);

    // Upset or stuck: set back on the route after a while.
    bool upset = body->up.y < 0.3f;
    // No wheel touching and hardly moving: a truck in mid-jump is usually too fast to count.
    bool stuck = body->wheels_on_ground() == 0 && body->velocity.length() < 1.0f;
    auto ground = rt.physics().ground_height(o.position().x, o.position().z);
    bool under = ground && o.position().y < *ground - 1.5f;
    // The time must run without a break: one step in which none of the three holds starts it again
    // from zero.
    upset_time_ = upset || stuck || under ? upset_time_ + dt : 0;
    if (upset_time_ >= kRecoverAfter) recover();
}

// Goes to the nearest route point by straight distance, facing the next one; at the last point it
// keeps the heading of the leg that led there. Without a route the truck is set upright where it
// is, facing as before.
void VehicleController::recover() {
    Runtime& rt = runtime();
    Object& o = object();
    Vec3 at = o.position();
    Vec3 fwd = o.forward();
    float yaw = std::atan2(fwd.x, fwd.z);
    if (Route* r = active_route(rt); r && r->points.size() > 0) {
        auto& pts = r->points.items();
        std::size_t best = 0;
        for (std::size_t i = 1; i < pts.size(); ++i)
            if (distance(pts[i], at) < distance(pts[best], at)) best = i;
        at = pts[best];
        Vec3 d = best + 1 < pts.size() ? pts[best + 1] - pts[best]
                 : best > 0            ? pts[best] - pts[best - 1]
                                       : fwd;
        yaw = std::atan2(d.x, d.z);
    }
    // Where no ground is found the height stays that of the route point or of the truck.
    if (auto g = rt.physics().ground_height(at.x, at.z)) at.y = *g;
    if (auto* body = o.get<RigidBody>()) body->velocity = {};
    o.set_position(at);
    o.set_rotation(Quat::yaw(yaw));
    // Clearing the timer here keeps the next fixed step from recovering again at once.
    steer_angle_ = 0;
    upset_time_ = 0;
    announce(rt, "Truck reset");
}

// ---- ChaseCamera -------------------------------------------------------------------------

void ChaseCamera::describe(ClassBuilder<ChaseCamera>& b) {
    b.field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance_, kDistance)
        .field("height", &ChaseCamera::height_, kHeight);
}

void ChaseCamera::set(float distance, float height) {
    distance = in_range(kDistance, distance, *this, "ChaseCamera.distance");
    height = in_range(kHeight, height, *this, "ChaseCamera.height");
    distance_ = distance;
    height_ = height;
    Runtime& rt = runtime();
    if (rt.tracing())
        rt.trace("chasecam", object().path() + " " + fmt_num(distance) + " " + fmt_num(height));
}

// Places the camera behind the target along its nose and raises it straight up, then aims it back
// at the target. For a level target at distance 8 and height 4, d.y is -4, so the pitch is
// atan2(4, 8), about 26.6 degrees. Quat::euler is given degrees, hence the factor.
void ChaseCamera::late_update() {
    if (!target.present() || !target->active()) return;
    Object& t = *target;
    Vec3 fwd = t.forward();
    Vec3 p = t.position() - fwd * distance_ + Vec3{0, height_, 0};
    object().move_to(p);
    float yaw = std::atan2(fwd.x, fwd.z);
    Vec3 d = t.position() - p;
    float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    object().set_rotation(Quat::euler(pitch * 57.29578f, yaw * 57.29578f, 0));
}

// ---- WaypointMover -----------------------------------------------------------------------

void WaypointMover::describe(ClassBuilder<WaypointMover>& b) {
    b.field("waypoints", &WaypointMover::waypoints)
        .field("loop", &WaypointMover::loop)
        .field("speed", &WaypointMover::speed_, kSpeed);
}

void WaypointMover::set_speed(float s) {
    s = in_range(kSpeed, s, *this, "WaypointMover.speed");
    speed_ = s;
    Runtime& rt = runtime();
    if (rt.tracing()) rt.trace("mover", object().path() + " " + fmt_num(s));
}

// Spends the frame's distance across as many waypoints as it covers: with 3 to go and a waypoint 1
// away, it arrives there and has 2 left for the next.
void WaypointMover::update() {
    if (speed_ <= 0 || waypoints.size() == 0) return;
    float step = speed_ * runtime().delta_time();
    Object& o = object();
    // Each pass reaches a waypoint or ends the step: two laps at most, so waypoints that lie on
    // top of each other (a loop of no length) cannot hold the frame.
    for (std::size_t pass = 0; step > 0 && next_ < waypoints.size() && pass <= 2 * waypoints.size();
         ++pass) {
        if (!waypoints.present(next_)) {
            ++next_;
            continue;
        }
        Vec3 goal = waypoints[next_].position();
        Vec3 d = goal - o.position();
        float len = d.length();
        // Also catches a waypoint of zero distance, so the division by `len` below never meets
        // zero. On reaching the last waypoint, `next_` wraps only when looping; otherwise it stays
        // past the end and later updates do nothing.
        if (len <= step) {
            o.move_to(goal);
            step -= len;
            ++next_;
            if (next_ == waypoints.size() && loop) next_ = 0;
            continue;
        }
        o.move_to(o.position() + d * (step / len));
        o.set_rotation(Quat::yaw(std::atan2(d.x, d.z)));
        step = 0;
    }
}

void Route::describe(ClassBuilder<Route>& b) {
    b.field("points", &Route::points, kPoint)
        .field("radius", &Route::radius, kRadius)
        .field("objective", &Route::objective)
        .field("finishBefore", &Route::finish_before, kFinishBefore);
}

// Measures on the ground plane, ignoring height. An empty route returns the default result, and a
// single point gives only the distance to it.
RouteProgress route_progress(const Route& r, Vec3 at, float reached) {
    const auto& pts = r.points.items();
    RouteProgress p;
    if (pts.empty()) return p;
    auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
    if (pts.size() == 1) {
        p.to_end = flat(at, pts[0]);
        return p;
    }
    // The nearest leg, and how far along it the position lies.
    float best = 1e30f, along = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        Vec3 a = pts[i], d = pts[i + 1] - a;
        float len2 = d.x * d.x + d.z * d.z;
        // Projects the position onto the leg as a share from 0 to 1, clamped to its ends. A leg of
        // no length counts as its start point.
        float t = len2 > 0
                      ? std::clamp(((at.x - a.x) * d.x + (at.z - a.z) * d.z) / len2, 0.0f, 1.0f)
                      : 0.0f;
        float off = std::hypot(at.x - a.x - d.x * t, at.z - a.z - d.z * t);
        // The strict comparison keeps the earlier leg when two are equally near.
        if (off < best) best = off, p.leg = i, along = t;
    }
    // Points already within `reached` are skipped, but `next` never goes past the last one.
    p.next = p.leg + 1;
    while (p.next + 1 < pts.size() && flat(at, pts[p.next]) < reached) ++p.next;
    // The rest of the nearest leg plus all later legs: a quarter along the first of two 100 m legs
    // gives 75 + 100 = 175. The sideways offset from the route is not counted.
    p.to_end = flat(pts[p.leg], pts[p.leg + 1]) * (1 - along);
    for (std::size_t i = p.leg + 1; i + 1 < pts.size(); ++i) p.to_end += flat(pts[i], pts[i + 1]);
    return p;
}

void register_kit_classes(ClassRegistry& reg) {
    register_class<VehicleController>(reg, "VehicleController");
    register_class<ChaseCamera>(reg, "ChaseCamera");
    register_class<WaypointMover>(reg, "WaypointMover");
    register_class<Route>(reg, "Route");
}

}  // namespace slog
