#include "host/window/scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/autopilot.h"
#include "platform/engine/components.h"
#include "platform/engine/runtime.h"
#include "platform/kit/kit.h"

namespace slog {

namespace {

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

Kind kind_of(const std::string& s) {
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

gfx::Vec3 g(slog::Vec3 v) {
    return {v.x, v.y, v.z};
}
gfx::Quat g(slog::Quat q) {
    return {q.x, q.y, q.z, q.w};
}

gfx::Quat yaw_q(float radians) {
    return {0, std::sin(radians * 0.5f), 0, std::cos(radians * 0.5f)};
}
gfx::Quat pitch_q(float radians) {
    return {std::sin(radians * 0.5f), 0, 0, std::cos(radians * 0.5f)};
}
gfx::Quat roll_q(float radians) {
    return {0, 0, std::sin(radians * 0.5f), std::cos(radians * 0.5f)};
}

gfx::Rgba shade(gfx::Rgba c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}
gfx::Rgba scaled(gfx::Rgba c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float hash01(uint32_t x) {
    return (gfx::hash32(x) & 0xFFFFFF) / float(0x1000000);
}
// A stable number for a placed object, so identical props still vary.
float place_hash(gfx::Vec3 p, uint32_t salt) {
    auto q = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::floor(v * 4))); };
    return hash01(q(p.x) * 73856093U ^ q(p.z) * 19349663U ^ salt * 83492791U);
}

// Smooth value noise in 0..1 on a lattice of `cell` metres.
float value_noise(float x, float z, float cell, uint32_t seed) {
    float fx = x / cell, fz = z / cell;
    float ix = std::floor(fx), iz = std::floor(fz);
    float tx = fx - ix, tz = fz - iz;
    auto at = [&](float a, float b) {
        auto ia = static_cast<uint32_t>(static_cast<int32_t>(a));
        auto ib = static_cast<uint32_t>(static_cast<int32_t>(b));
        return hash01(ia * 374761393U + ib * 668265263U + seed * 2246822519U);
    };
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    float a = at(ix, iz), b = at(ix + 1, iz), c = at(ix, iz + 1), d = at(ix + 1, iz + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

// ---- visual data access --------------------------------------------------------------

float num(const Value* v, std::string_view key, float fallback) {
    const Value* f = v ? v->find(key) : nullptr;
    return f && f->is_number() ? static_cast<float>(f->as_number()) : fallback;
}

gfx::Vec3 vec3(const Value* v, std::string_view key, gfx::Vec3 fallback) {
    const Value* f = v ? v->find(key) : nullptr;
    if (!f || !f->is_array() || f->as_array().size() != 3) return fallback;
    auto& a = f->as_array();
    for (auto& e : a)
        if (!e.is_number()) return fallback;
    return {static_cast<float>(a[0].as_number()), static_cast<float>(a[1].as_number()),
            static_cast<float>(a[2].as_number())};
}

const std::string* str(const Value* v, std::string_view key) {
    const Value* f = v ? v->find(key) : nullptr;
    return f && f->is_string() ? &f->as_string() : nullptr;
}

// Four numbers into `out`, which keeps its values when the key is absent or malformed.
void four(const Value* v, std::string_view key, float out[4]) {
    const Value* f = v ? v->find(key) : nullptr;
    if (!f || !f->is_array() || f->as_array().size() != 4) return;
    for (auto& e : f->as_array())
        if (!e.is_number()) return;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(f->as_array()[i].as_number());
}

DriveControl control_of(const std::string* s) {
    if (!s) return DriveControl::None;
    static const std::pair<const char*, DriveControl> kNames[] = {
        {"gas", DriveControl::Gas},     {"brake", DriveControl::Brake},
        {"left", DriveControl::Left},   {"right", DriveControl::Right},
        {"wheel", DriveControl::Wheel}, {"handbrake", DriveControl::Handbrake}};
    for (auto& [n, c] : kNames)
        if (*s == n) return c;
    return DriveControl::None;
}

int mode_of(const std::string* s) {
    if (!s) return -1;
    for (ControlMode m : {ControlMode::TouchScreen, ControlMode::SteeringWheel, ControlMode::Gyro})
        if (*s == to_string(m)) return static_cast<int>(m);
    return -1;
}

// One runtime's identity: a relaunch builds a new runtime, and everything cached goes.
struct ViewToken {
    uint64_t id = 0;
};
uint64_t g_next_token = 1;
uint32_t g_terrain_version = 1;

constexpr gfx::Rgba kDark{0.13f, 0.13f, 0.14f, 1};
constexpr gfx::Rgba kGlass{0.12f, 0.17f, 0.22f, 1};
constexpr gfx::Rgba kTyre{0.1f, 0.1f, 0.105f, 1};
constexpr gfx::Rgba kBark{0.38f, 0.26f, 0.15f, 1};
constexpr gfx::Rgba kSkin{0.86f, 0.68f, 0.52f, 1};
constexpr gfx::Rgba kRoadColor{0.46f, 0.41f, 0.34f, 1};
constexpr gfx::Rgba kMudColor{0.29f, 0.21f, 0.13f, 1};
constexpr gfx::Rgba kWaterColor{0.22f, 0.42f, 0.62f, 0.55f};
constexpr gfx::Rgba kBaseAmbient{0.35f, 0.38f, 0.45f, 1};
constexpr gfx::Rgba kBaseSky{0.55f, 0.70f, 0.88f, 1};
constexpr gfx::Rgba kBaseFog{0.62f, 0.72f, 0.82f, 1};
constexpr float kRoadWidth = 7;

}  // namespace

gfx::Rgba parse_color(const std::string& s, gfx::Rgba fallback) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return fallback;
    unsigned v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned byte = 0;
        for (int k = 1; k <= 2; ++k) {
            char c = s[i + k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return fallback;
            byte = byte * 16 + static_cast<unsigned>(d);
        }
        v[i / 2] = byte;
    }
    return {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

gfx::Camera camera_behind(gfx::Vec3 target, gfx::Quat rotation, float distance, float height) {
    gfx::Vec3 fwd = gfx::rotate(rotation, {0, 0, 1});
    fwd.y = 0;
    fwd = gfx::length(fwd) > 1e-4f ? gfx::normalize(fwd) : gfx::Vec3{0, 0, 1};
    gfx::Camera c;
    c.position = target - fwd * distance + gfx::Vec3{0, height, 0};
    c.rotation = gfx::look_rotation(target + gfx::Vec3{0, 1, 0} - c.position);
    return c;
}

// ---- cached data -----------------------------------------------------------------------

struct SceneView::Entry {
    Object* obj = nullptr;
    const Life* life = nullptr;
    Kind kind = Kind::None;
    gfx::Vec3 size{1, 1, 1};
    gfx::Rgba color{0.5f, 0.5f, 0.5f, 1};
    VehicleController* vehicle = nullptr;
    Light* light = nullptr;
    Animator* anim = nullptr;
    TerrainData* terrain = nullptr;
    float ground = 0;  // lift onto the terrain (static scenery standing at y 0)
    bool snaps = false;
    float variety = 0;  // 0..1, stable per placement
    // Motion-driven animation: wheels of vehicles without a controller, walkers' legs.
    bool has_last = false;
    gfx::Vec3 last_pos;
    float travel = 0;
    double anim_since = -1;  // scaled time the animator was first seen enabled
};

struct SceneView::UiEntry {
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
};

struct SceneView::TerrainData {
    gfx::Terrain terrain;
    std::vector<gfx::Instance> decals;  // road strips, mud and water discs
    gfx::Vec3 min, max;
    bool used = false;

    float height_at(float x, float z) const {
        const gfx::Terrain& t = terrain;
        float fx = (x - t.origin.x) / t.cell, fz = (z - t.origin.z) / t.cell;
        if (fx < 0 || fz < 0 || fx > t.nx - 1 || fz > t.nz - 1) return 0;
        int i = std::min(static_cast<int>(fx), t.nx - 2),
            k = std::min(static_cast<int>(fz), t.nz - 2);
        float tx = fx - i, tz = fz - k;
        auto h = [&](int a, int b) { return t.heights[static_cast<std::size_t>(b) * t.nx + a]; };
        float h0 = h(i, k) + (h(i + 1, k) - h(i, k)) * tx;
        float h1 = h(i, k + 1) + (h(i + 1, k + 1) - h(i, k + 1)) * tx;
        return t.origin.y + h0 + (h1 - h0) * tz;
    }
};

namespace {

// Distance from p to the segment a-b, in the ground plane.
float segment_distance(float px, float pz, float ax, float az, float bx, float bz) {
    float dx = bx - ax, dz = bz - az;
    float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? std::clamp(((px - ax) * dx + (pz - az) * dz) / len2, 0.0f, 1.0f) : 0;
    float ex = ax + dx * t - px, ez = az + dz * t - pz;
    return std::sqrt(ex * ex + ez * ez);
}

struct Disc {
    float x, z, r;
};

void read_points(const Value* list, std::vector<std::vector<std::pair<float, float>>>& lines) {
    if (!list || !list->is_array()) return;
    auto point = [](const Value& e, std::pair<float, float>& out) {
        if (!e.is_array() || e.as_array().size() < 2) return false;
        auto& a = e.as_array();
        if (!a[0].is_number() || !a[1].is_number()) return false;
        out = {static_cast<float>(a[0].as_number()), static_cast<float>(a[1].as_number())};
        return true;
    };
    // One polyline of [x, z] points, or a list of such polylines.
    auto& arr = list->as_array();
    bool nested = !arr.empty() && arr[0].is_array() && !arr[0].as_array().empty() &&
                  arr[0].as_array()[0].is_array();
    auto one = [&](const Value& l) {
        std::vector<std::pair<float, float>> pts;
        for (auto& e : l.as_array()) {
            std::pair<float, float> p;
            if (point(e, p)) pts.push_back(p);
        }
        if (!pts.empty()) lines.push_back(std::move(pts));
    };
    if (nested) {
        for (auto& l : arr)
            if (l.is_array()) one(l);
    } else {
        one(*list);
    }
}

std::vector<Disc> read_discs(const Value* list) {
    std::vector<Disc> out;
    if (!list || !list->is_array()) return out;
    for (auto& e : list->as_array()) {
        if (!e.is_array() || e.as_array().size() != 3) continue;
        auto& a = e.as_array();
        if (!a[0].is_number() || !a[1].is_number() || !a[2].is_number()) continue;
        out.push_back({static_cast<float>(a[0].as_number()), static_cast<float>(a[1].as_number()),
                       static_cast<float>(a[2].as_number())});
    }
    return out;
}

}  // namespace

// ---- SceneView ---------------------------------------------------------------------------

SceneView::SceneView() = default;

SceneView::~SceneView() {
    if (on_forget_terrain)
        for (auto& [key, t] : terrains_) on_forget_terrain(&t->terrain);
}

void SceneView::reset() {
    entries_.clear();
    ui_.clear();
    lights_.clear();
    cameras_.clear();
    lives_.clear();
    live_terrains_.clear();
    hits_.clear();
    ui_rects_.clear();
    runtime_id_ = 0;
    scene_ = nullptr;
    object_count_ = 0;
    last_object_ = nullptr;
}

bool SceneView::stale(Runtime& rt) const {
    if (rt.global<ViewToken>().id != runtime_id_) return true;
    Scene* s = rt.active_scene();
    if (s != scene_) return true;
    std::size_t count = rt.survivors().objects().size() + (s ? s->objects().size() : 0);
    if (count != object_count_) return true;
    const void* last = s && !s->objects().empty() ? s->objects().back().get() : nullptr;
    if (last != last_object_) return true;
    for (auto& l : lives_)
        if (!l->alive) return true;
    return false;
}

void SceneView::rebuild(Runtime& rt) {
    // A rebuild in the middle of a level (a zone destroyed) must not restart what is animating.
    struct Kept {
        const Life* life;
        double since;
        float travel;
    };
    std::vector<Kept> kept;
    if (rt.global<ViewToken>().id == runtime_id_) {
        for (const Entry& e : entries_)
            if (e.life->alive && (e.anim_since >= 0 || e.travel != 0))
                kept.push_back({e.life, e.anim_since, e.travel});
        for (const CameraEntry& c : cameras_)
            if (c.life->alive && c.anim_since >= 0) kept.push_back({c.life, c.anim_since, 0});
    }
    reset();
    auto& token = rt.global<ViewToken>();
    if (token.id == 0) token.id = g_next_token++;
    runtime_id_ = token.id;
    Scene* s = rt.active_scene();
    scene_ = s;
    object_count_ = rt.survivors().objects().size() + (s ? s->objects().size() : 0);
    last_object_ = s && !s->objects().empty() ? s->objects().back().get() : nullptr;

    for (auto& [key, t] : terrains_) t->used = false;
    if (s)
        for (Object* r : s->roots()) visit(*r, -1, -1);
    for (Object* r : rt.survivors().roots()) visit(*r, -1, -1);

    // Terrains nobody uses any more go; the renderer drops their meshes with them.
    for (auto it = terrains_.begin(); it != terrains_.end();) {
        if (!it->second->used) {
            if (on_forget_terrain) on_forget_terrain(&it->second->terrain);
            it = terrains_.erase(it);
        } else {
            ++it;
        }
    }
    // Scenery placed at ground level stands on the hills; the uphill side sinks in.
    for (Entry& e : entries_) {
        if (!e.snaps) continue;
        gfx::Vec3 p = g(e.obj->position());
        if (p.y > 0.5f) continue;
        float hx = e.size.x * 0.4f, hz = e.size.z * 0.4f;
        float lo = terrain_height(p.x, p.z);
        for (auto [dx, dz] : {std::pair{-hx, -hz}, {hx, -hz}, {-hx, hz}, {hx, hz}})
            lo = std::min(lo, terrain_height(p.x + dx, p.z + dz));
        e.ground = lo > 0.05f ? lo - 0.1f : 0;
    }
    for (const Kept& k : kept) {
        for (Entry& e : entries_)
            if (e.life == k.life) e.anim_since = k.since, e.travel = k.travel;
        for (CameraEntry& c : cameras_)
            if (c.life == k.life) c.anim_since = k.since;
    }
    stats_.objects = static_cast<int>(entries_.size());
    stats_.terrains = static_cast<int>(terrains_.size());
    ++stats_.rebuilds;
}

void SceneView::visit(Object& o, int ui_parent, int button_parent) {
    lives_.push_back(o.life());
    const Value& v = o.visual();
    if (const Value* vis = v.find("visual")) add_entry(o, vis);
    if (auto* l = o.get<Light>()) lights_.push_back({&o, o.life().get(), l});
    if (auto* c = o.get<Camera>()) {
        cameras_.push_back({&o, o.life().get(), c, o.get<Animator>()});
    }
    if (const Value* ui = v.find("ui"); ui && ui->is_object()) {
        UiEntry u;
        u.obj = &o;
        u.life = o.life().get();
        u.parent = ui_parent;
        float a[4] = {0, 0, 1, 1}, r[4] = {0, 0, 0, 0};
        four(ui, "anchor", a);
        four(ui, "rect", r);
        u.anchor = {a[0], a[1], a[2], a[3], r[0], r[1], r[2], r[3]};
        if (auto* c = str(ui, "color")) {
            u.has_color = true;
            u.color = parse_color(*c, {0, 0, 0, 0});
        }
        u.text_size = num(ui, "text_size", 24);
        if (auto* c = str(ui, "text_color")) u.text_color = parse_color(*c);
        if (auto* al = str(ui, "align")) u.align = *al == "left" ? 0 : *al == "right" ? 2 : 1;
        if (auto* im = str(ui, "image")) u.image = *im;
        u.control = control_of(str(ui, "control"));
        u.mode = mode_of(str(ui, "mode"));
        u.text = o.get<UIText>();
        u.button = o.get<Button>();
        if (u.button) button_parent = static_cast<int>(ui_.size());
        u.button_parent = button_parent;
        ui_parent = static_cast<int>(ui_.size());
        ui_.push_back(std::move(u));
    }
    for (Object* c : o.children()) visit(*c, ui_parent, button_parent);
}

void SceneView::add_entry(Object& o, const Value* vis) {
    const std::string* shape = str(vis, "shape");
    Kind kind = shape ? kind_of(*shape) : Kind::None;
    if (kind == Kind::None) return;
    Entry e;
    e.obj = &o;
    e.life = o.life().get();
    e.kind = kind;
    e.size = vec3(vis, "size", {1, 1, 1});
    if (auto* c = str(vis, "color")) e.color = parse_color(*c, e.color);
    e.vehicle = o.get<VehicleController>();
    e.light = o.get<Light>();
    e.anim = o.get<Animator>();
    e.snaps = kind == Kind::Tree || kind == Kind::Rock || kind == Kind::Building;
    e.variety = place_hash(g(o.position()), static_cast<uint32_t>(kind));

    if (kind == Kind::Terrain) {
        gfx::Vec3 p = g(o.position());
        float cell = std::max(1.0f, num(vis, "cell", 8));
        float height = num(vis, "height", 0);
        int seed = static_cast<int>(num(vis, "seed", 0));
        std::vector<std::vector<std::pair<float, float>>> roads;
        read_points(vis->find("roads"), roads);
        std::vector<Disc> mud = read_discs(vis->find("mud")),
                          water = read_discs(vis->find("water"));
        char key[256];
        std::snprintf(key, sizeof key, "%.2f,%.2f,%.2f|%.2f,%.2f|%.2f,%.2f,%d|%zu,%zu,%zu|%.2f",
                      p.x, p.y, p.z, e.size.x, e.size.z, cell, height, seed, roads.size(),
                      mud.size(), water.size(),
                      roads.empty() || roads[0].empty() ? 0.0f : roads[0][0].first);
        auto& slot = terrains_[key];
        if (!slot) {
            slot = std::make_unique<TerrainData>();
            TerrainData& td = *slot;
            gfx::Terrain& t = td.terrain;
            t.cell = cell;
            t.nx = std::max(2, static_cast<int>(e.size.x / cell) + 1);
            t.nz = std::max(2, static_cast<int>(e.size.z / cell) + 1);
            t.origin = {p.x - (t.nx - 1) * cell * 0.5f, p.y, p.z - (t.nz - 1) * cell * 0.5f};
            t.heights.resize(static_cast<std::size_t>(t.nx) * t.nz);
            t.surface.resize(t.heights.size());
            t.version = g_terrain_version++;
            const float w = (t.nx - 1) * cell, d = (t.nz - 1) * cell;
            float hi = 0;
            for (int k = 0; k < t.nz; ++k) {
                for (int i = 0; i < t.nx; ++i) {
                    float x = t.origin.x + i * cell, z = t.origin.z + k * cell;
                    float road = 1e9f;
                    for (auto& line : roads) {
                        if (line.size() == 1)
                            road =
                                std::min(road, std::hypot(x - line[0].first, z - line[0].second));
                        for (std::size_t s = 0; s + 1 < line.size(); ++s)
                            road = std::min(
                                road, segment_distance(x, z, line[s].first, line[s].second,
                                                       line[s + 1].first, line[s + 1].second));
                    }
                    // Hills rise away from the road into a valley rim, and fall to nothing at the
                    // edges so neighbouring areas meet the flat ground between them.
                    float flat = roads.empty() ? 1 : smoothstep(kRoadWidth * 0.5f + 6, 42, road);
                    flat *= 1 + 0.7f * smoothstep(70, 170, road);
                    uint8_t surf = gfx::kGrass;
                    float sink = 0;
                    for (const Disc& m : mud) {
                        float dm = std::hypot(x - m.x, z - m.z);
                        flat *= smoothstep(m.r, m.r + 12, dm);
                        if (dm < m.r) surf = gfx::kMud;
                    }
                    for (const Disc& wd : water) {
                        float dw = std::hypot(x - wd.x, z - wd.z);
                        flat *= smoothstep(wd.r, wd.r + 16, dw);
                        if (dw < wd.r) surf = gfx::kWater, sink = 0.3f;
                    }
                    float edge = std::min(
                        {x - t.origin.x, t.origin.x + w - x, z - t.origin.z, t.origin.z + d - z});
                    flat *= smoothstep(0, 36, edge);
                    float n = 0.65f * value_noise(x, z, 46, static_cast<uint32_t>(seed)) +
                              0.35f * value_noise(x, z, 17, static_cast<uint32_t>(seed) + 101);
                    float h = height * (0.1f + 0.9f * n) * flat - sink;
                    if (surf == gfx::kGrass && road < kRoadWidth * 0.5f + 1) surf = gfx::kRoad;
                    if (surf == gfx::kGrass && h > height * 1.15f) surf = gfx::kRock;
                    std::size_t idx = static_cast<std::size_t>(k) * t.nx + i;
                    t.heights[idx] = h;
                    t.surface[idx] = surf;
                    hi = std::max(hi, h);
                }
            }
            td.min = {t.origin.x, t.origin.y - 1, t.origin.z};
            td.max = {t.origin.x + w, t.origin.y + hi, t.origin.z + d};
            // Crisp roads, mud and water over the coarse grid: flat strips and discs.
            for (auto& line : roads) {
                for (std::size_t s = 0; s + 1 < line.size(); ++s) {
                    float ax = line[s].first, az = line[s].second;
                    float bx = line[s + 1].first, bz = line[s + 1].second;
                    float len = std::hypot(bx - ax, bz - az);
                    if (len < 1e-3f) continue;
                    gfx::Instance in;
                    in.shape = gfx::Shape::Box;
                    in.position = {(ax + bx) * 0.5f, p.y - 0.03f, (az + bz) * 0.5f};
                    in.rotation = yaw_q(std::atan2(bx - ax, bz - az));
                    in.scale = {kRoadWidth, 0.1f, len + 0.8f};
                    in.color = kRoadColor;
                    td.decals.push_back(in);
                }
            }
            for (const Disc& m : mud) {
                gfx::Instance in;
                in.shape = gfx::Shape::Cylinder;
                in.position = {m.x, p.y + 0.015f, m.z};
                in.scale = {m.r * 2, 0.04f, m.r * 2};
                in.color = kMudColor;
                td.decals.push_back(in);
            }
            for (const Disc& wd : water) {
                gfx::Instance in;
                in.shape = gfx::Shape::Cylinder;
                in.position = {wd.x, p.y + 0.03f, wd.z};
                in.scale = {wd.r * 2, 0.1f, wd.r * 2};
                in.color = kWaterColor;
                td.decals.push_back(in);
            }
        }
        slot->used = true;
        e.terrain = slot.get();
        live_terrains_.push_back(slot.get());
    }
    entries_.push_back(e);
}

float SceneView::terrain_height(float x, float z) const {
    for (const TerrainData* t : live_terrains_)
        if (x >= t->min.x && x <= t->max.x && z >= t->min.z && z <= t->max.z)
            return t->height_at(x, z);
    return 0;
}

std::optional<gfx::PixelRect> SceneView::rect_of(const Object& o) const {
    for (std::size_t i = 0; i < ui_.size() && i < ui_rects_.size(); ++i)
        if (ui_[i].obj == &o && ui_rects_[i].w >= 0) return ui_rects_[i];
    return std::nullopt;
}

// ---- per frame ---------------------------------------------------------------------------

void SceneView::build(Runtime& rt, int w, int h, std::span<const void* const> held) {
    if (stale(rt)) rebuild(rt);
    frame_.instances.clear();
    frame_.terrains.clear();
    frame_.lighting.points.clear();
    for (Entry& e : entries_)
        if (e.life->alive && e.obj->active()) emit_object(e, rt);
    emit_camera(rt);
    emit_lighting();
    emit_ui(rt, w, h, held);
}

namespace {

// Places parts of a composite shape in its object's frame.
struct Parts {
    std::vector<gfx::Instance>& out;
    gfx::Vec3 pos;
    gfx::Quat rot;

    void add(gfx::Shape s, gfx::Vec3 local, gfx::Vec3 size, gfx::Rgba c, gfx::Quat r = {}) {
        out.push_back({s, pos + gfx::rotate(rot, local), rot * r, size, c});
    }
};

}  // namespace

void SceneView::emit_object(Entry& e, Runtime& rt) {
    auto& out = frame_.instances;
    if (e.kind == Kind::Terrain) {
        frame_.terrains.push_back(&e.terrain->terrain);
        out.insert(out.end(), e.terrain->decals.begin(), e.terrain->decals.end());
        return;
    }
    gfx::Vec3 pos = g(e.obj->position());
    gfx::Quat rot = g(e.obj->rotation());
    pos.y += e.ground;
    const gfx::Vec3 s = e.size;
    gfx::Rgba c = e.color;
    // A lamp shows the colour its light shines in.
    if (e.light && !e.light->directional) {
        auto lc = e.light->color();
        float m = std::max({lc.r, lc.g, lc.b, 1e-3f});
        gfx::Rgba l{lc.r / m, lc.g / m, lc.b / m, c.a};
        c = {c.r * 0.3f + l.r * 0.7f, c.g * 0.3f + l.g * 0.7f, c.b * 0.3f + l.b * 0.7f, c.a};
    }
    // Distance moved since the last frame drives wheels and legs.
    float moved = 0;
    if (e.has_last) {
        gfx::Vec3 d = pos - e.last_pos;
        moved = gfx::dot(d, gfx::rotate(rot, {0, 0, 1}));
        if (std::fabs(moved) > 5) moved = 0;  // a teleport, not a drive
    }
    e.last_pos = pos;
    e.has_last = true;
    e.travel += moved;

    Parts p{out, pos, rot};
    using S = gfx::Shape;
    switch (e.kind) {
        case Kind::Box:
            out.push_back({S::Box, pos, rot, s, c});
            break;
        case Kind::Cylinder:
            out.push_back({S::Cylinder, pos, rot, s, c});
            break;
        case Kind::Sphere:
            out.push_back({S::Sphere, pos, rot, s, c});
            break;
        case Kind::Cone:
            out.push_back({S::Cone, pos, rot, s, c});
            break;
        case Kind::Wheel:
            out.push_back({S::Wheel, pos, rot, s, c});
            break;
        case Kind::Water: {
            gfx::Rgba wc = c;
            if (wc.a > 0.95f) wc.a = 0.55f;
            out.push_back({S::Box, pos, rot, s, wc});
            break;
        }
        case Kind::Truck: {
            const float wd = 0.36f * s.y, ww = 0.22f * s.x;
            const float base = wd * 0.62f;  // chassis centre
            const float spin = e.vehicle ? e.vehicle->wheel_spin : e.travel / (wd * 0.5f);
            const float steer = e.vehicle ? e.vehicle->steer * 0.5f : 0;
            const float cab_top = 0.9f * s.y, cab_bottom = base + 0.05f * s.y;
            const float cab_h = cab_top - cab_bottom;
            // A narrow frame, so the tyres stand clear of it seen from behind.
            p.add(S::Box, {0, base, 0}, {0.5f * s.x, 0.1f * s.y, 0.94f * s.z}, kDark);
            p.add(S::Box, {0, cab_bottom + cab_h * 0.5f, 0.2f * s.z},
                  {0.9f * s.x, cab_h, 0.26f * s.z}, c);
            // Windows: a band round the cab, proud of its front and sides.
            float win_y = cab_top - cab_h * 0.28f;
            p.add(S::Box, {0, win_y, 0.2f * s.z}, {0.84f * s.x, cab_h * 0.34f, 0.272f * s.z},
                  kGlass);
            p.add(S::Box, {0, win_y, 0.19f * s.z}, {0.92f * s.x, cab_h * 0.34f, 0.2f * s.z},
                  kGlass);
            p.add(S::Box, {0, cab_bottom + 0.11f * s.y, 0.41f * s.z},
                  {0.86f * s.x, 0.22f * s.y, 0.18f * s.z}, shade(c, 0.9f));
            p.add(S::Box, {0, base + 0.02f * s.y, 0.49f * s.z},
                  {0.96f * s.x, 0.09f * s.y, 0.03f * s.z}, kDark);
            // The bed; a dump truck's tips up about its rear edge while the animator runs.
            float tip = 0;
            if (e.anim && e.anim->enabled() && e.anim->animation == "dump") {
                if (e.anim_since < 0) e.anim_since = rt.time();
                tip = std::min(1.0f, static_cast<float>(rt.time() - e.anim_since) / 2.5f) * 0.85f;
            } else {
                e.anim_since = -1;
            }
            const float bed_len = 0.52f * s.z, bed_h = 0.26f * s.y;
            gfx::Vec3 hinge{0, wd * 0.85f, -0.46f * s.z};
            gfx::Quat tilt = pitch_q(-tip);
            gfx::Vec3 bed = hinge + gfx::rotate(tilt, {0, bed_h * 0.5f, bed_len * 0.5f});
            p.add(S::Box, bed, {0.95f * s.x, bed_h, bed_len}, shade(c, 0.72f), tilt);
            // The load floor shows as a dark inset on top; tail lights at the back.
            p.add(S::Box, hinge + gfx::rotate(tilt, {0, bed_h + 0.01f, bed_len * 0.5f}),
                  {0.82f * s.x, 0.03f, bed_len * 0.9f}, shade(c, 0.4f), tilt);
            for (float side : {-1.0f, 1.0f})
                p.add(S::Box, hinge + gfx::rotate(tilt, {side * 0.36f * s.x, bed_h * 0.6f, -0.01f}),
                      {0.14f * s.x, 0.06f * s.y, 0.03f}, {0.85f, 0.12f, 0.08f, 1}, tilt);
            // Wheels: spinning, the front pair steering.
            const bool six = s.z > 7;
            const float zs[3] = {0.31f * s.z, -0.3f * s.z, -0.13f * s.z};
            const float x = 0.5f * s.x - 0.5f * ww + 0.02f * s.x;
            gfx::Quat roll = pitch_q(spin);
            for (int k = 0; k < (six ? 3 : 2); ++k) {
                gfx::Quat r = k == 0 ? yaw_q(steer) * roll : roll;
                for (float side : {-1.0f, 1.0f})
                    p.add(S::Wheel, {side * x, wd * 0.5f, zs[k]}, {ww, wd, wd}, kTyre, r);
                gfx::Quat hub = k == 0 ? yaw_q(steer) : gfx::Quat{};
                for (float side : {-1.0f, 1.0f})
                    p.add(S::Wheel, {side * (x + ww * 0.06f), wd * 0.5f, zs[k]},
                          {ww * 0.92f, wd * 0.5f, wd * 0.5f}, {0.55f, 0.55f, 0.57f, 1}, hub);
            }
            break;
        }
        case Kind::Bus: {
            const float wd = 0.28f * s.y, ww = 0.2f * s.x;
            const float spin = e.travel / (wd * 0.5f);
            p.add(S::Box, {0, wd * 0.35f + 0.42f * s.y, 0}, {s.x, 0.8f * s.y, s.z}, c);
            p.add(S::Box, {0, 0.72f * s.y, 0.02f * s.z}, {1.02f * s.x, 0.24f * s.y, 0.86f * s.z},
                  kGlass);
            p.add(S::Box, {0, 0.68f * s.y, 0}, {0.88f * s.x, 0.32f * s.y, 1.006f * s.z}, kGlass);
            p.add(S::Box, {0, wd * 0.35f + 0.82f * s.y, 0}, {0.96f * s.x, 0.03f * s.y, 0.96f * s.z},
                  shade(c, 1.2f));
            gfx::Quat roll = pitch_q(spin);
            for (float z : {0.34f * s.z, -0.32f * s.z})
                for (float side : {-1.0f, 1.0f})
                    p.add(S::Wheel, {side * (0.5f * s.x - 0.4f * ww), wd * 0.5f, z}, {ww, wd, wd},
                          kTyre, roll);
            break;
        }
        case Kind::Tree: {
            float k = 0.88f + 0.24f * e.variety;
            gfx::Vec3 ts{s.x * k, s.y * k, s.z * k};
            p.add(S::Box, {0, 0.2f * ts.y, 0}, {0.14f * ts.x, 0.42f * ts.y, 0.14f * ts.z}, kBark,
                  yaw_q(e.variety * 6.28f));
            p.add(S::Cone, {0, 0.6f * ts.y, 0}, {ts.x, 0.62f * ts.y, ts.z}, c);
            p.add(S::Cone, {0, 0.83f * ts.y, 0}, {0.68f * ts.x, 0.42f * ts.y, 0.68f * ts.z},
                  shade(c, 1.18f));
            break;
        }
        case Kind::Rock: {
            // Two tumbled boxes read as a low-poly boulder.
            float a = e.variety * 6.28f;
            gfx::Quat r1 = yaw_q(a) * pitch_q(0.35f) * roll_q(0.25f);
            gfx::Quat r2 = yaw_q(a + 0.9f) * pitch_q(-0.3f) * roll_q(0.5f);
            p.add(S::Box, {0, 0.38f * s.y, 0}, {0.8f * s.x, 0.75f * s.y, 0.8f * s.z}, c, r1);
            p.add(S::Box, {0.12f * s.x, 0.3f * s.y, -0.1f * s.z},
                  {0.7f * s.x, 0.6f * s.y, 0.72f * s.z}, shade(c, 0.88f), r2);
            break;
        }
        case Kind::Building: {
            const float body = 0.8f * s.y;
            p.add(S::Box, {0, body * 0.5f - 0.1f * s.y, 0}, {s.x, body + 0.2f * s.y, s.z}, c);
            if (s.x <= 12) {
                // A gable: a box turned 45 degrees, its lower half inside the walls.
                float side = s.x * 0.72f;
                p.add(S::Box, {0, body, 0}, {side, side, 1.06f * s.z}, {0.5f, 0.22f, 0.17f, 1},
                      roll_q(kPi / 4));
            } else {
                p.add(S::Box, {0, body + 0.04f * s.y, 0}, {1.03f * s.x, 0.08f * s.y, 1.03f * s.z},
                      shade(c, 0.7f));
            }
            p.add(S::Box, {0, 0.17f * s.y, 0.5f * s.z}, {0.18f * s.x, 0.34f * s.y, 0.04f}, kDark);
            for (float wx : {-0.3f, 0.3f})
                p.add(S::Box, {wx * s.x, 0.5f * s.y, 0.5f * s.z}, {0.16f * s.x, 0.16f * s.y, 0.05f},
                      kGlass);
            break;
        }
        case Kind::Tunnel: {
            p.add(S::Box, {-0.45f * s.x, 0.5f * s.y, 0}, {0.1f * s.x, s.y, s.z}, c);
            p.add(S::Box, {0.45f * s.x, 0.5f * s.y, 0}, {0.1f * s.x, s.y, s.z}, c);
            p.add(S::Box, {0, 0.94f * s.y, 0}, {s.x, 0.12f * s.y, s.z}, c);
            for (float z : {-0.5f, 0.5f}) {
                gfx::Rgba frame = shade(c, 0.75f);
                p.add(S::Box, {0, 0.95f * s.y, z * s.z}, {1.1f * s.x, 0.16f * s.y, 0.02f * s.z},
                      frame);
                for (float x : {-0.5f, 0.5f})
                    p.add(S::Box, {x * s.x, 0.5f * s.y, z * s.z}, {0.14f * s.x, s.y, 0.025f * s.z},
                          frame);
            }
            break;
        }
        case Kind::Walker: {
            bool walking = (e.anim && e.anim->get_bool("Walk")) || std::fabs(moved) > 1e-4f;
            float swing = walking ? std::sin(e.travel * 3.2f) * 0.5f : 0;
            gfx::Rgba trousers{0.22f, 0.24f, 0.3f, 1};
            for (float side : {-1.0f, 1.0f}) {
                gfx::Quat leg = pitch_q(side * swing);
                gfx::Vec3 hip{side * 0.22f * s.x, 0.46f * s.y, 0};
                p.add(S::Box, hip + gfx::rotate(leg, {0, -0.23f * s.y, 0}),
                      {0.32f * s.x, 0.46f * s.y, 0.34f * s.z}, trousers, leg);
                gfx::Quat arm = pitch_q(-side * swing * 0.8f);
                gfx::Vec3 shoulder{side * 0.62f * s.x, 0.82f * s.y, 0};
                p.add(S::Box, shoulder + gfx::rotate(arm, {0, -0.18f * s.y, 0}),
                      {0.22f * s.x, 0.36f * s.y, 0.24f * s.z}, c, arm);
            }
            p.add(S::Box, {0, 0.66f * s.y, 0}, {s.x, 0.38f * s.y, 0.62f * s.z}, c);
            p.add(S::Sphere, {0, 0.92f * s.y, 0}, {0.22f * s.y, 0.24f * s.y, 0.22f * s.y}, kSkin);
            break;
        }
        default:
            break;
    }
}

void SceneView::emit_camera(Runtime& rt) {
    gfx::Camera& cam = frame_.camera;
    cam.near = 0.3f;
    cam.far = 650;
    CameraEntry* best = nullptr;
    for (CameraEntry& c : cameras_) {
        if (!c.life->alive || !c.obj->active()) continue;
        // Highest depth wins; among equals the later one, as a cut-scene camera sits after the
        // gameplay camera in every scene.
        if (!best || c.camera->depth >= best->camera->depth) best = &c;
    }
    if (best) {
        gfx::Vec3 pos = g(best->obj->position());
        gfx::Quat rot = g(best->obj->rotation());
        Animator* a = best->anim;
        if (a && a->enabled() && a->animation == "intro_flight") {
            // The intro flies round the start of the level and settles behind the truck.
            if (best->anim_since < 0) best->anim_since = rt.time();
            float t = std::min(1.0f, static_cast<float>(rt.time() - best->anim_since) / 26.0f);
            gfx::Vec3 fwd = gfx::rotate(rot, {0, 0, 1});
            float down = std::max(0.2f, -fwd.y);
            gfx::Vec3 pivot = pos + fwd * (pos.y / down);
            pivot.y = 0;
            gfx::Vec3 off = pos - pivot;
            float r0 = std::hypot(off.x, off.z), a0 = std::atan2(off.x, off.z);
            // Bearings from the pivot: 0 is ahead of the start, pi behind it, where the chase
            // camera takes over. The flight goes the positive way round, at least half a turn.
            float sweep = kPi - a0;
            if (sweep < kPi) sweep += 2 * kPi;
            float ang = a0 + t * sweep;
            float r = r0 + (10 - r0) * t, y = pos.y + (4 - pos.y) * t;
            pos = pivot + gfx::Vec3{std::sin(ang) * r, y, std::cos(ang) * r};
            rot = gfx::look_rotation(pivot + gfx::Vec3{0, 1.5f, 0} - pos);
        } else {
            best->anim_since = -1;
        }
        cam.position = pos;
        cam.rotation = rot;
        cam.fov_deg = best->camera->fov > 1 ? best->camera->fov : 60;
        return;
    }
    cam.fov_deg = 60;
    if (Object* player = find_player_vehicle(rt)) {
        gfx::Camera c = camera_behind(g(player->position()), g(player->rotation()), 9, 3.5f);
        cam.position = c.position;
        cam.rotation = c.rotation;
        return;
    }
    cam.position = {0, 2, -10};
    cam.rotation = {};
}

void SceneView::emit_lighting() {
    gfx::Lighting& L = frame_.lighting;
    gfx::Rgba sun{0, 0, 0, 1};
    bool have_dir = false;
    for (LightEntry& l : lights_) {
        if (!l.life->alive || !l.obj->active() || !l.light->directional) continue;
        auto c = l.light->color();
        float k = l.light->intensity * 0.82f;
        sun.r += c.r * k, sun.g += c.g * k, sun.b += c.b * k;
        if (!have_dir) L.sun_dir = gfx::rotate(g(l.obj->rotation()), {0, 0, 1});
        have_dir = true;
    }
    float daylight = std::min(1.0f, std::max({sun.r, sun.g, sun.b}) / 0.9f);
    // Inside a tunnel the roof keeps the sun off: what the lamps do is what the player sees.
    float cover = 1;
    const gfx::Vec3 eye = frame_.camera.position;
    for (const Entry& e : entries_) {
        if (e.kind != Kind::Tunnel || !e.life->alive || !e.obj->active()) continue;
        slog::Quat q = e.obj->rotation();
        slog::Quat inv{-q.x, -q.y, -q.z, q.w};
        slog::Vec3 d = inv.rotate(slog::Vec3{eye.x, eye.y, eye.z} - e.obj->position());
        float depth = 0.5f * e.size.z - std::fabs(d.z);
        if (std::fabs(d.x) < 0.45f * e.size.x && d.y > -1 && d.y < 0.9f * e.size.y)
            cover = std::min(cover, 1 - 0.9f * smoothstep(-2, 6, depth));
    }
    L.sun = scaled(sun, cover);
    float light = daylight * cover;
    L.ambient = scaled(kBaseAmbient, 0.3f + 0.7f * light);
    L.sky = scaled(kBaseSky, 0.2f + 0.8f * daylight);
    L.fog = scaled(kBaseFog, 0.2f + 0.8f * daylight);
    L.fog_start = 140;
    L.fog_end = 620;
    // Lamps are hard to see in full sun and carry the picture in the dark.
    float lamp = 1 - 0.8f * light;
    for (LightEntry& l : lights_) {
        if (!l.life->alive || !l.obj->active() || l.light->directional) continue;
        auto c = l.light->color();
        float k = l.light->intensity * lamp * c.a;
        L.points.push_back({g(l.obj->position()), {c.r * k, c.g * k, c.b * k, 1}, l.light->range});
    }
}

void SceneView::emit_ui(Runtime& rt, int w, int h, std::span<const void* const> held) {
    hits_.clear();
    ui_rects_.resize(ui_.size());
    const float scale = gfx::ui_scale(w, h);
    const gfx::PixelRect window{0, 0, static_cast<float>(w), static_cast<float>(h)};
    const int mode = static_cast<int>(control_mode(rt));
    std::size_t n = 0;
    auto& items = frame_.ui;
    for (std::size_t i = 0; i < ui_.size(); ++i) {
        UiEntry& u = ui_[i];
        gfx::PixelRect& rect = ui_rects_[i];
        rect.w = -1;  // hidden
        if (!u.life->alive || !u.obj->active()) continue;
        if (u.parent >= 0 && ui_rects_[u.parent].w < 0) continue;
        if (u.mode >= 0 && u.mode != mode) continue;
        rect = gfx::resolve(u.anchor, u.parent >= 0 ? ui_rects_[u.parent] : window, scale);
        bool dim = u.button_parent >= 0 && !ui_[u.button_parent].button->interactable();
        bool is_held = std::find(held.begin(), held.end(), u.obj) != held.end();

        if (u.button) {
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Button, DriveControl::None,
                             u.button->can_press(), rect});
        } else if (u.control != DriveControl::None) {
            hits_.push_back(
                {u.obj, u.obj, &u.obj->name(), UiHit::Kind::Control, u.control, false, rect});
        } else if (u.has_color && u.color.a >= 0.5f && u.image.empty()) {
            hits_.push_back({u.obj, u.obj, &u.obj->name(), UiHit::Kind::Panel, DriveControl::None,
                             false, rect});
        }

        const bool has_text = u.text && !u.text->text().empty();
        if (!u.has_color && u.image.empty() && !has_text) continue;
        if (n == items.size()) items.emplace_back();
        gfx::UiItem& it = items[n++];
        it.rect = rect;
        it.color = u.has_color ? u.color : gfx::Rgba{0, 0, 0, 0};
        if (dim)
            it.color = {it.color.r * 0.5f, it.color.g * 0.5f, it.color.b * 0.5f, it.color.a * 0.8f};
        if (is_held)
            it.color = {std::min(1.0f, it.color.r * 1.3f), std::min(1.0f, it.color.g * 1.3f),
                        std::min(1.0f, it.color.b * 1.3f), std::min(1.0f, it.color.a * 2.2f)};
        it.has_image = !u.image.empty();
        it.image.assign(u.image);
        if (has_text)
            it.text.assign(u.text->text());
        else
            it.text.clear();
        it.text_size = u.text_size * scale;
        it.text_color = dim ? gfx::Rgba{u.text_color.r * 0.6f, u.text_color.g * 0.6f,
                                        u.text_color.b * 0.6f, u.text_color.a}
                            : u.text_color;
        it.align = u.align;
        it.bold = u.text_size >= 40;
    }
    items.resize(n);
}

}  // namespace slog
