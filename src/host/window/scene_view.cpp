/*
 * Keeps a flat cache of what a runtime's objects can show and turns it into one frame's drawing
 * data. build rebuilds the cache if stale finds that the runtime, scene or objects changed;
 * rebuild walks the object trees through visit, which fills the lists of entries, lights, cameras
 * and UI elements. The frame is then emitted from those lists, the camera before lighting and UI
 * because both read its pose. The lists hold plain pointers, so the alive flag of an object's life
 * record is checked before the object is used.
 */
#include "host/window/scene_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/autopilot.h"
#include "host/window/scene_view_parts.h"
#include "platform/engine/runtime.h"

namespace slog {

using namespace sv;

namespace {

// One runtime's identity: a relaunch builds a new runtime, and everything cached goes.
struct ViewToken {
    // Zero means that no view has numbered this runtime yet; rebuild gives the number.
    uint64_t id = 0;
};
uint64_t g_next_token = 1;

}  // namespace

// Takes # with six or eight hex digits, upper or lower case; without the last pair alpha is 255.
// One bad digit gives the whole fallback, never a partly read colour. "#FF8000" gives 1, about
// 0.5, 0 and alpha 1.
gfx::Rgba parse_color(std::string_view s, gfx::Rgba fallback) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return fallback;
    unsigned v[4] = {0, 0, 0, 255};
    // i steps over digit pairs at 0, 2, 4 and 6, and k skips the leading #, so pair i lands in v[i
    // / 2].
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

// Only the heading of the rotation counts, so a target that pitches on a slope does not swing the
// camera up or down. For a target at the origin facing +z, distance 9 and height 3.5 put the
// camera at 0, 3.5, -9, looking at a point 1 above the target.
gfx::Camera camera_behind(gfx::Vec3 target, gfx::Quat rotation, float distance, float height) {
    gfx::Vec3 fwd = gfx::rotate(rotation, {0, 0, 1});
    fwd.y = 0;
    // A target facing straight up or down has no heading left once y is dropped, and normalizing
    // that near-zero vector would give nonsense, so +z stands in.
    fwd = gfx::length(fwd) > 1e-4f ? gfx::normalize(fwd) : gfx::Vec3{0, 0, 1};
    gfx::Camera c;
    c.position = target - fwd * distance + gfx::Vec3{0, height, 0};
    c.rotation = gfx::look_rotation(target + gfx::Vec3{0, 1, 0} - c.position);
    return c;
}

// ---- SceneView ---------------------------------------------------------------------------

SceneView::SceneView() = default;

// The callback gets the address of each terrain while it still exists, so whoever keeps data under
// that address can drop it.
SceneView::~SceneView() {
    if (on_forget_terrain)
        for (auto& [key, t] : terrains_) on_forget_terrain(&t->terrain);
}

// Leaves terrains_ alone on purpose: rebuild reuses the terrains still in use and drops the others
// itself. lives_ goes together with the lists whose plain life pointers depend on it.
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

// The cheap tests come first and the walk over lives_ last. The count alone misses one object
// going as another comes; then the address of the last object or a dead life record gives the
// change away.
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
    std::vector<std::pair<const Life*, ChaseView>> chase_views;
    // Under another runtime the old times and views mean nothing, so they are carried over only if
    // the number still matches.
    if (rt.global<ViewToken>().id == runtime_id_) {
        for (const CameraEntry& c : cameras_)
            if (c.life->alive && c.chase) chase_views.push_back({c.life, c.view});
        for (const Entry& e : entries_)
            if (e.life->alive && (e.anim_since >= 0 || e.travel != 0))
                kept.push_back({e.life, e.anim_since, e.travel});
        for (const CameraEntry& c : cameras_)
            if (c.life->alive && c.anim_since >= 0) kept.push_back({c.life, c.anim_since, 0});
        // A filling bar goes on filling (objects moving to the survivors rebuild the cache).
        for (const UiEntry& u : ui_)
            if (u.life->alive && u.fill_since >= 0) kept.push_back({u.life, u.fill_since, 0});
    }
    // Everything worth keeping must be copied out before this. From here on the saved life
    // pointers are only compared by address.
    reset();
    auto& token = rt.global<ViewToken>();
    if (token.id == 0) token.id = g_next_token++;
    runtime_id_ = token.id;
    Scene* s = rt.active_scene();
    scene_ = s;
    object_count_ = rt.survivors().objects().size() + (s ? s->objects().size() : 0);
    last_object_ = s && !s->objects().empty() ? s->objects().back().get() : nullptr;

    // Terrains are marked and swept: all marks are cleared, add_entry sets them again for those
    // met on the walk, and the unmarked ones are erased below.
    for (auto& [key, t] : terrains_) t->used = false;
    if (s)
        for (Object* r : s->roots()) visit(*r, -1, -1);
    // Survivors are walked after the scene, so their UI elements come later in ui_ and are drawn
    // over the scene's own.
    for (Object* r : rt.survivors().roots()) visit(*r, -1, -1);

    // Terrains nobody uses any more go; the renderer drops their meshes with them.
    for (auto it = terrains_.begin(); it != terrains_.end();) {
        if (!it->second->used) {
            // The callback comes before the erase, which destroys the terrain it points to.
            if (on_forget_terrain) on_forget_terrain(&it->second->terrain);
            it = terrains_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Kept& k : kept) {
        for (Entry& e : entries_)
            if (e.life == k.life) e.anim_since = k.since, e.travel = k.travel;
        for (CameraEntry& c : cameras_)
            if (c.life == k.life) c.anim_since = k.since;
        for (UiEntry& u : ui_)
            if (u.life == k.life && u.fill_seconds > 0) u.fill_since = k.since;
    }
    for (auto& [life, view] : chase_views)
        for (CameraEntry& c : cameras_)
            if (c.life == life) c.view = view;
    stats_.objects = static_cast<int>(entries_.size());
    stats_.terrains = static_cast<int>(terrains_.size());
    ++stats_.rebuilds;
}

// Parents are stored before their children, an order emit_ui relies on when it reads a parent's
// rectangle. The two indices point into ui_, with -1 for none.
void SceneView::visit(Object& o, int ui_parent, int button_parent) {
    // Every object is watched, even one with nothing to draw, so that stale notices when it dies.
    lives_.push_back(o.life());
    const Value& v = o.visual();
    if (const Value* vis = v.find("visual")) add_entry(o, vis);
    if (auto* l = o.get<Light>()) lights_.push_back({&o, o.life().get(), l});
    if (auto* c = o.get<Camera>())
        cameras_.push_back(
            {&o, o.life().get(), c, o.get<Animator>(), -1, o.get<ChaseCamera>(), {}});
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
        u.hud = hud_of(str(ui, "hud"));
        u.shows_mode = mode_of(str(ui, "shows_mode"));
        if (const Value* m = ui->find("shows_music"); m && m->is_bool())
            u.shows_music = m->as_bool() ? 1 : 0;
        u.shows_control = mode_of(str(ui, "shows_control"));
        u.host = host_action_of(str(ui, "host"));
        if (auto* c = str(ui, "on_color")) u.on_color = parse_color(*c, u.on_color);
        u.fill_seconds = std::max(0.0f, num(ui, "fill_seconds", 0));
        u.text = o.get<UIText>();
        u.button = o.get<Button>();
        // The size before the push is the index this element is about to get, so a button counts
        // as its own button_parent.
        if (u.button) button_parent = static_cast<int>(ui_.size());
        u.button_parent = button_parent;
        ui_parent = static_cast<int>(ui_.size());
        ui_.push_back(std::move(u));
    }
    // An object without a ui block passes the indices on unchanged, so UI below it hangs from the
    // nearest UI element further up.
    for (Object* c : o.children()) visit(*c, ui_parent, button_parent);
}

void SceneView::add_entry(Object& o, const Value* vis) {
    const std::string_view* shape = str(vis, "shape");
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
    e.variety = place_hash(g(o.position()), static_cast<uint32_t>(kind));

    if (kind == Kind::Terrain) {
        TerrainData& t = terrain_for(o, vis, e.size);
        // Keeps the terrain through the sweep in rebuild. The plain pointer stored below stays
        // good as terrains_ changes, because each terrain is allocated on its own.
        t.used = true;
        e.terrain = &t;
        live_terrains_.push_back(&t);
    }
    entries_.push_back(e);
}

// Gives nothing for an object without UI, for a hidden one, and between a reset and the next
// emit_ui, when ui_rects_ is shorter than ui_.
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
    emit_ads(rt, w, h);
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
            // t runs from 0 to 1 over 26 seconds and then stays at 1, so the camera rests at the
            // end of the flight while the animation is still set.
            float t = std::min(1.0f, static_cast<float>(rt.time() - best->anim_since) / 26.0f);
            gfx::Vec3 fwd = gfx::rotate(rot, {0, 0, 1});
            // The pivot is where the line of sight meets the ground: from height 20 with fwd.y at
            // -0.5 it lies 40 along the view. The floor of 0.2 avoids a division by zero for a
            // level view and limits the reach to five times the height.
            float down = std::max(0.2f, -fwd.y);
            gfx::Vec3 pivot = pos + fwd * (pos.y / down);
            pivot.y = 0;
            gfx::Vec3 off = pos - pivot;
            float r0 = std::hypot(off.x, off.z), a0 = std::atan2(off.x, off.z);
            // Bearings from the pivot: 0 is ahead of the start, pi behind it, where the chase
            // camera takes over. The flight goes the positive way round, at least half a turn.
            float sweep = kPi - a0;
            // A start at bearing pi/2 leaves a sweep of pi/2, which is too short and becomes
            // 5pi/2; a start at -pi/2 keeps 3pi/2. Both end at bearing pi.
            if (sweep < kPi) sweep += 2 * kPi;
            float ang = a0 + t * sweep;
            // Radius and height glide to 10 and 4, so the flight ends 10 behind the pivot and 4
            // above the ground.
            float r = r0 + (10 - r0) * t, y = pos.y + (4 - pos.y) * t;
            pos = pivot + gfx::Vec3{std::sin(ang) * r, y, std::cos(ang) * r};
            rot = gfx::look_rotation(pivot + gfx::Vec3{0, 1.5f, 0} - pos);
        } else {
            // Forgets the start time, so the next intro flight begins from its first moment.
            best->anim_since = -1;
            // Behind its truck, clear of what stands in the way (the kit's object is where the
            // game put it; only the drawing moves).
            if (best->chase)
                if (auto shot = chase_shot(rt, *best->chase, best->view))
                    pos = shot->position, rot = shot->rotation;
        }
        cam.position = pos;
        cam.rotation = rot;
        // A field of view of 1 or less counts as unset and becomes 60.
        cam.fov_deg = best->camera->fov > 1 ? best->camera->fov : 60;
        return;
    }
    cam.fov_deg = 60;
    // With no active camera, the view follows the player's vehicle, and without a vehicle it falls
    // back to a fixed place.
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
        // All directional lights add up into one sun, but the direction is taken from the first of
        // them.
        sun.r += c.r * k, sun.g += c.g * k, sun.b += c.b * k;
        if (!have_dir) L.sun_dir = gfx::rotate(g(l.obj->rotation()), {0, 0, 1});
        have_dir = true;
    }
    // The brightest channel decides: a white light of intensity 1 gives 0.82 / 0.9, about 0.91.
    float daylight = std::min(1.0f, std::max({sun.r, sun.g, sun.b}) / 0.9f);
    // Inside a tunnel the roof keeps the sun off: what the lamps do is what the player sees.
    float cover = 1;
    const gfx::Vec3 eye = frame_.camera.position;
    for (const Entry& e : entries_) {
        if (e.kind != Kind::Tunnel || !e.life->alive || !e.obj->active()) continue;
        slog::Quat q = e.obj->rotation();
        // For a unit quaternion the conjugate is the inverse, so d is the eye in the tunnel's own
        // axes, with z along its length.
        slog::Quat inv{-q.x, -q.y, -q.z, q.w};
        slog::Vec3 d = inv.rotate(slog::Vec3{eye.x, eye.y, eye.z} - e.obj->position());
        // How far the eye is inside the nearer mouth, negative outside. In a tunnel 60 long, an
        // eye 25 from the middle has depth 5. The shade starts 2 before the mouth and is full 6
        // inside, where a tenth of the sun is left.
        float depth = 0.5f * e.size.z - std::fabs(d.z);
        if (std::fabs(d.x) < 0.45f * e.size.x && d.y > -1 && d.y < 0.9f * e.size.y)
            cover = std::min(cover, 1 - 0.9f * smoothstep(-2, 6, depth));
    }
    L.sun = scaled(sun, cover);
    float light = daylight * cover;
    // Ambient light falls with the tunnel's cover, but sky and fog follow daylight alone, so the
    // world beyond the mouth stays bright. The constant parts keep the night from going fully
    // black.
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
        // lamp is 0.2 in full light and 1 in the dark, so a lamp of intensity 2 with alpha 1 gets
        // k of 0.4 or 2. The range is not scaled.
        float k = l.light->intensity * lamp * c.a;
        L.points.push_back({g(l.obj->position()), {c.r * k, c.g * k, c.b * k, 1}, l.light->range});
    }
}

}  // namespace slog
