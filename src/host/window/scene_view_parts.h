#pragma once
// What the scene view's parts share: visual kinds, small maths, reading visual data, and the
// cached entries. Internal to the window; the scene view's .cpp files include it.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "host/window/chase_view.h"
#include "host/window/scene_view.h"
#include "platform/engine/components.h"
#include "platform/engine/runtime.h"
#include "platform/engine/value.h"
#include "platform/kit/kit.h"
#include "platform/terrain/terrain.h"

namespace slog {
namespace sv {

constexpr float kPi = 3.14159265358979f;

enum class Kind : uint8_t {
    None,
    Box,
    Cylinder,
    Sphere,
    Cone,
    Wheel,
    Truck,
    Bus,
    Tree,
    Rock,
    Building,
    Tunnel,
    Walker,
    Terrain,
    Water,
};

inline Kind kind_of(std::string_view s) {
    static const std::pair<const char*, Kind> kNames[] = {
        {"box", Kind::Box},           {"cylinder", Kind::Cylinder}, {"sphere", Kind::Sphere},
        {"cone", Kind::Cone},         {"wheel", Kind::Wheel},       {"truck", Kind::Truck},
        {"bus", Kind::Bus},           {"tree", Kind::Tree},         {"rock", Kind::Rock},
        {"building", Kind::Building}, {"tunnel", Kind::Tunnel},     {"walker", Kind::Walker},
        {"terrain", Kind::Terrain},   {"water", Kind::Water}};
    for (auto& [n, k] : kNames)
        if (s == n) return k;
    return Kind::None;
}

inline gfx::Vec3 g(slog::Vec3 v) {
    return {v.x, v.y, v.z};
}
inline gfx::Quat g(slog::Quat q) {
    return {q.x, q.y, q.z, q.w};
}

inline gfx::Quat yaw_q(float radians) {
    return {0, std::sin(radians * 0.5f), 0, std::cos(radians * 0.5f)};
}
inline gfx::Quat pitch_q(float radians) {
    return {std::sin(radians * 0.5f), 0, 0, std::cos(radians * 0.5f)};
}
inline gfx::Quat roll_q(float radians) {
    return {0, 0, std::sin(radians * 0.5f), std::cos(radians * 0.5f)};
}

inline gfx::Rgba shade(gfx::Rgba c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}
inline gfx::Rgba scaled(gfx::Rgba c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// A stable number for a placed object, so identical props still vary.
inline float place_hash(gfx::Vec3 p, uint32_t salt) {
    auto q = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::floor(v * 4))); };
    return hash01(q(p.x) * 73856093U ^ q(p.z) * 19349663U ^ salt * 83492791U);
}

// ---- visual data access --------------------------------------------------------------

inline float num(const Value* v, std::string_view key, float fallback) {
    const Value* f = v ? v->find(key) : nullptr;
    return f && f->is_number() ? static_cast<float>(f->as_number()) : fallback;
}

inline gfx::Vec3 vec3(const Value* v, std::string_view key, gfx::Vec3 fallback) {
    const Value* f = v ? v->find(key) : nullptr;
    if (!f || !f->is_array() || f->as_array().size() != 3) return fallback;
    auto a = f->as_array();
    for (auto& e : a)
        if (!e.is_number()) return fallback;
    return {static_cast<float>(a[0].as_number()), static_cast<float>(a[1].as_number()),
            static_cast<float>(a[2].as_number())};
}

inline const std::string_view* str(const Value* v, std::string_view key) {
    const Value* f = v ? v->find(key) : nullptr;
    return f && f->is_string() ? &f->as_string() : nullptr;
}

// Four numbers into `out`, which keeps its values when the key is absent or malformed.
inline void four(const Value* v, std::string_view key, float out[4]) {
    const Value* f = v ? v->find(key) : nullptr;
    if (!f || !f->is_array() || f->as_array().size() != 4) return;
    for (auto& e : f->as_array())
        if (!e.is_number()) return;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(f->as_array()[i].as_number());
}

inline DriveControl control_of(const std::string_view* s) {
    if (!s) return DriveControl::None;
    static const std::pair<const char*, DriveControl> kNames[] = {
        {"gas", DriveControl::Gas},     {"brake", DriveControl::Brake},
        {"left", DriveControl::Left},   {"right", DriveControl::Right},
        {"wheel", DriveControl::Wheel}, {"handbrake", DriveControl::Handbrake}};
    for (auto& [n, c] : kNames)
        if (*s == n) return c;
    return DriveControl::None;
}

// The readouts a UI rectangle can carry (`hud` in its UI data): the kit's state, or one of the
// host's own settings, as text.
enum class Hud : uint8_t { None, Speed, Reverse, Objective, Route, Volume, Fullscreen };

inline Hud hud_of(const std::string_view* s) {
    if (!s) return Hud::None;
    static const std::pair<const char*, Hud> kNames[] = {
        {"speed", Hud::Speed}, {"reverse", Hud::Reverse}, {"objective", Hud::Objective},
        {"route", Hud::Route}, {"volume", Hud::Volume},   {"fullscreen", Hud::Fullscreen}};
    for (auto& [n, k] : kNames)
        if (*s == n) return k;
    return Hud::None;
}

inline HostAction host_action_of(const std::string_view* s) {
    if (!s) return HostAction::None;
    if (*s == "volume-down") return HostAction::VolumeDown;
    if (*s == "volume-up") return HostAction::VolumeUp;
    if (*s == "fullscreen") return HostAction::Fullscreen;
    return HostAction::None;
}

inline int mode_of(const std::string_view* s) {
    if (!s) return -1;
    for (ControlMode m : {ControlMode::TouchScreen, ControlMode::SteeringWheel, ControlMode::Gyro})
        if (*s == to_string(m)) return static_cast<int>(m);
    return -1;
}

inline constexpr gfx::Rgba kDark{0.13f, 0.13f, 0.14f, 1};
inline constexpr gfx::Rgba kGlass{0.12f, 0.17f, 0.22f, 1};
inline constexpr gfx::Rgba kTyre{0.1f, 0.1f, 0.105f, 1};
inline constexpr gfx::Rgba kBark{0.38f, 0.26f, 0.15f, 1};
inline constexpr gfx::Rgba kSkin{0.86f, 0.68f, 0.52f, 1};
inline constexpr gfx::Rgba kRoadColor{0.46f, 0.41f, 0.34f, 1};
inline constexpr gfx::Rgba kMudColor{0.29f, 0.21f, 0.13f, 1};
inline constexpr gfx::Rgba kWaterColor{0.22f, 0.42f, 0.62f, 0.55f};
inline constexpr gfx::Rgba kBaseAmbient{0.35f, 0.38f, 0.45f, 1};
inline constexpr gfx::Rgba kBaseSky{0.55f, 0.70f, 0.88f, 1};
inline constexpr gfx::Rgba kBaseFog{0.62f, 0.72f, 0.82f, 1};
inline constexpr float kRoadWidth = 7;

}  // namespace sv

// ---- cached data -----------------------------------------------------------------------

struct SceneView::Entry {
    Object* obj = nullptr;
    const Life* life = nullptr;
    sv::Kind kind = sv::Kind::None;
    gfx::Vec3 size{1, 1, 1};
    gfx::Rgba color{0.5f, 0.5f, 0.5f, 1};
    VehicleController* vehicle = nullptr;
    Light* light = nullptr;
    Animator* anim = nullptr;
    TerrainData* terrain = nullptr;
    float variety = 0;  // 0..1, stable per placement
    // Motion-driven animation: wheels of vehicles without a controller, walkers' legs.
    bool has_last = false;
    gfx::Vec3 last_pos;
    float travel = 0;
    double anim_since = -1;  // scaled time the animator was first seen enabled
};

struct SceneView::UiEntry {
    using Hud = sv::Hud;
    Object* obj = nullptr;
    const Life* life = nullptr;
    int parent = -1;         // nearest ancestor entry; -1 is the window
    int button_parent = -1;  // nearest ancestor-or-self entry with a Button
    gfx::UiAnchor anchor;
    bool has_color = false;
    gfx::Rgba color{0, 0, 0, 0};
    float text_size = 24;
    gfx::Rgba text_color{1, 1, 1, 1};
    int align = 1;
    std::string image;
    DriveControl control = DriveControl::None;
    int mode = -1;
    UIText* text = nullptr;
    Button* button = nullptr;
    Hud hud = Hud::None;  // "hud": a readout of the kit's state drawn in the rectangle
    std::string readout;  // what the readout says this frame
    int shows_mode = -1;  // "shows_mode": drawn in `on_color` while that input mode is on
    // "shows_music" (0 off, 1 on), "shows_control" (a mode): drawn in `on_color`, framed, while
    // the stored "Sound" / "MyControl" holds that choice: the settings' selected buttons.
    int shows_music = -1, shows_control = -1;
    HostAction host = HostAction::None;  // "host": the button works a host setting
    gfx::Rgba on_color{0.18f, 0.62f, 0.31f, 1};
    float fill_seconds = 0;  // "fill_seconds": a bar that fills from the left over this time
    double fill_since = -1;  // scaled time it was first shown, -1 while hidden
};

struct SceneView::LightEntry {
    Object* obj = nullptr;
    const Life* life = nullptr;
    Light* light = nullptr;
};

struct SceneView::CameraEntry {
    Object* obj = nullptr;
    const Life* life = nullptr;
    Camera* camera = nullptr;
    Animator* anim = nullptr;
    double anim_since = -1;
    ChaseCamera* chase = nullptr;  // a camera the kit moves behind a truck
    ChaseView view;                // where the window last drew it from
};

struct SceneView::TerrainData {
    std::shared_ptr<const HeightField> field;  // what the physics drives on
    gfx::Terrain terrain;
    std::vector<gfx::Instance> decals;  // road strips, mud and water discs
    gfx::Vec3 min, max;
    bool used = false;
};

}  // namespace slog
