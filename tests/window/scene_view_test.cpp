// The scene view on small live scenes: UI layout, hits and modes; composite shapes that follow
// the vehicle; the camera and light choices; terrain generation and the per-object cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "host/window/scene_view.h"
#include "platform/engine/components.h"
#include "platform/engine/platform_classes.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_file.h"
#include "platform/kit/kit.h"
#include "platform/store/store.h"

namespace slog {
namespace {

// Checks what the scene view makes of a scene by building small scenes from JSON, running one
// engine frame and reading back the frame, hits and rectangles. Each test sets up a Game, changes
// the live runtime or store through it, then calls build() again, because the view reflects a
// change only once it is rebuilt. The frame that build() returns belongs to the view and is
// overwritten by the next build, so tests that compare two states copy the parts they need first.
// The view's rebuild and terrain counters then show whether cached work was reused.
struct Game {
    // The runtime is handed the addresses of the store and the registry, so both are declared
    // before it: members are destroyed in reverse order, and these two must outlast it. The view
    // comes last and so goes first.
    MemoryStore store;
    ClassRegistry reg;
    std::unique_ptr<Runtime> rt;
    SceneView view;

    explicit Game(const std::string& json) {
        // The scene's JSON names its components by type, so the classes must be registered before
        // build_scene looks them up.
        register_platform_classes(reg);
        Runtime::Config cfg;
        cfg.classes = &reg;
        cfg.store = &store;
        cfg.build_order = {"Test"};
        rt = std::make_unique<Runtime>(cfg);
        rt->activate_scene(build_scene(*rt, parse_json(json, "test"), "test", 0));
        // One frame of 16667 microseconds, about a sixtieth of a second, so that the scene has run
        // before a test looks at it.
        rt->step(16667);
    }
    // Throws instead of returning null, so a mistyped path fails the test with the path in its
    // message, and callers can chain on the result without checking it.
    Object& find(std::string_view path) {
        Object* o = rt->find(path);
        if (!o) throw std::runtime_error("no object " + std::string(path));
        return *o;
    }
    const gfx::RenderFrame& build(int w = 640, int h = 360) {
        view.build(*rt, w, h);
        return view.frame();
    }
};

// ---- UI ----------------------------------------------------------------------------------

const char* kUiScene = R"({"name": "Test", "objects": [
 {"name": "Canvas", "ui": {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0]}, "children": [
  {"name": "Panel", "ui": {"anchor": [0.5, 0.5, 0.5, 0.5], "rect": [0, 0, 400, 200],
                           "color": "#204060"}, "children": [
   {"name": "Ok", "ui": {"anchor": [0, 1, 0, 1], "rect": [60, -30, 100, 40], "color": "#30a030"},
    "components": [{"type": "Button", "fields": {"onClick": []}}],
    "children": [{"name": "Text", "ui": {"anchor": [0, 0, 1, 1], "rect": [4, 4, 4, 4],
                                         "text_size": 20, "text_color": "#ffff00"},
                  "components": [{"type": "UIText", "fields": {"text": "OK"}}]}]},
   {"name": "Off", "ui": {"anchor": [1, 1, 1, 1], "rect": [-60, -30, 100, 40], "color": "#30a030"},
    "components": [{"type": "Button", "fields": {"interactable": false}}]}]},
  {"name": "Hidden", "active": false, "ui": {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0],
                                             "color": "#000000"}},
  {"name": "Veil", "ui": {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0], "color": "#00000030"}},
  {"name": "Left", "ui": {"anchor": [0, 1, 0, 1], "rect": [100, -100, 100, 100],
                          "image": "arrow_left", "control": "left", "mode": "TouchScreen"}},
  {"name": "Wheel", "ui": {"anchor": [0, 1, 0, 1], "rect": [100, -100, 150, 150],
                           "image": "wheel", "control": "wheel", "mode": "SteeringWheel"}},
  {"name": "Gas", "ui": {"anchor": [1, 1, 1, 1], "rect": [-100, -100, 100, 160],
                         "image": "pedal", "control": "gas"}}]}]})";

// EXPECT rather than ASSERT, so one run reports every wrong side of the rectangle.
void expect_rect(const gfx::PixelRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
}

// Keeps the order of the view's hits, so comparing with a list checks the stacking as well as the
// membership: a panel is listed before the buttons drawn on it.
std::vector<std::string> hit_names(const SceneView& v) {
    std::vector<std::string> out;
    for (const UiHit& h : v.hits()) out.push_back(*h.name);
    return out;
}

TEST(SceneViewUi, LaysOutTheHierarchyAtTheWindowScaleInDrawOrder) {
    Game g(kUiScene);
    const auto& f = g.build(640, 360);  // half the reference size
    auto ok = g.view.rect_of(g.find("Canvas/Panel/Ok"));
    ASSERT_TRUE(ok);
    // In a 1280x720 reference the panel is centred and spans 440 to 840 across and 260 to 460
    // down. Ok hangs from its bottom left corner with its centre at (440 + 60, 460 - 30) = (500,
    // 430), so its 100x40 box starts at (450, 410). Half of that is 225, 205, 50, 20.
    expect_rect(*ok, 225, 205, 50, 20);
    // With stretched anchors the four numbers are insets, not a centre and size: 4 off each side
    // of the 100x40 button leaves 92x32 at (454, 414), which halves to these values.
    expect_rect(*g.view.rect_of(g.find("Canvas/Panel/Ok/Text")), 227, 207, 46, 16);
    EXPECT_FALSE(g.view.rect_of(g.find("Canvas/Hidden")));
    EXPECT_FALSE(g.view.rect_of(g.find("Canvas/Wheel")));  // another mode's control

    // Panel, button, its text, the disabled button, the veil, the left arrow, the gas pedal.
    ASSERT_EQ(f.ui.size(), 7u);
    EXPECT_EQ(f.ui[2].text, "OK");
    // Text scales with the window like the rectangles: size 20 at half scale is 10.
    EXPECT_FLOAT_EQ(f.ui[2].text_size, 10);
    EXPECT_FLOAT_EQ(f.ui[2].text_color.g, 1);
    EXPECT_TRUE(f.ui[5].has_image);
    EXPECT_EQ(f.ui[5].image, "arrow_left");
    // The disabled button is drawn dimmer than the live one of the same colour.
    EXPECT_LT(f.ui[3].color.g, f.ui[1].color.g);

    // Presses land on the opaque panel, the buttons and the controls, not on the faint veil.
    EXPECT_EQ(hit_names(g.view), (std::vector<std::string>{"Panel", "Ok", "Off", "Left", "Gas"}));
    // The indices below follow the list just checked: 0 Panel, 1 Ok, 2 Off, 3 Left. Off stays a
    // hit although it cannot be pressed, so it still stops a press from reaching what lies
    // beneath.
    auto hits = g.view.hits();
    EXPECT_EQ(hits[0].kind, UiHit::Kind::Panel);
    EXPECT_TRUE(hits[1].pressable);
    EXPECT_FALSE(hits[2].pressable);
    EXPECT_EQ(hits[3].control, DriveControl::Left);
}

TEST(SceneViewUi, FollowsTextActivityAndTheControlMode) {
    Game g(kUiScene);
    g.build();
    // No engine step follows, so the new text and mode must be read from the live objects when the
    // view builds.
    g.find("Canvas/Panel/Ok/Text").get<UIText>()->set_text("Fine");
    set_control_mode(*g.rt, ControlMode::SteeringWheel);
    const auto& f = g.build();
    EXPECT_EQ(f.ui[2].text, "Fine");
    // Wheel takes the place Left had in the list, since both are siblings between the veil and the
    // pedal and the mode decides which one shows.
    EXPECT_EQ(hit_names(g.view), (std::vector<std::string>{"Panel", "Ok", "Off", "Wheel", "Gas"}));

    // Gyro mode shows neither steering control; an inactive panel takes its children along.
    set_control_mode(*g.rt, ControlMode::Gyro);
    g.find("Canvas/Panel").set_active(false);
    g.build();
    // Gas names no mode, so it stays in all three modes tried here.
    EXPECT_EQ(hit_names(g.view), (std::vector<std::string>{"Gas"}));
    EXPECT_FALSE(g.view.rect_of(g.find("Canvas/Panel/Ok")));
    EXPECT_EQ(g.view.stats().rebuilds, 1);  // none of this needed the cache rebuilt
}

// The settings' choices light up from the store (an absent "Sound" is on), and the host's own
// settings show what the host says and take presses as host actions.
TEST(SceneViewUi, ChosenSettingsLightUpAndHostSettingsShowTheHostsValues) {
    Game g(R"({"name": "Test", "objects": [
 {"name": "Canvas", "ui": {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0]}, "children": [
  {"name": "On", "ui": {"anchor": [0, 0, 0, 0], "rect": [100, 100, 100, 50], "color": "#101010",
                        "shows_music": true, "on_color": "#00ff00"},
   "components": [{"type": "Button", "fields": {}}]},
  {"name": "Off", "ui": {"anchor": [0, 0, 0, 0], "rect": [300, 100, 100, 50], "color": "#101010",
                         "shows_music": false, "on_color": "#00ff00"},
   "components": [{"type": "Button", "fields": {}}]},
  {"name": "Tilt", "ui": {"anchor": [0, 0, 0, 0], "rect": [500, 100, 100, 50], "color": "#101010",
                          "shows_control": "Gyro", "on_color": "#00ff00"},
   "components": [{"type": "Button", "fields": {}}]},
  {"name": "Louder", "ui": {"anchor": [0, 0, 0, 0], "rect": [100, 300, 100, 50],
                            "color": "#101010", "host": "volume-up"},
   "components": [{"type": "Button", "fields": {}}]},
  {"name": "Volume", "ui": {"anchor": [0, 0, 0, 0], "rect": [300, 300, 100, 50],
                            "hud": "volume"}},
  {"name": "Full", "ui": {"anchor": [0, 0, 0, 0], "rect": [500, 300, 100, 50],
                          "hud": "fullscreen"}}]}]})");
    // Finds the drawn item by its rectangle, since this lookup has no object name to go by; it
    // works because the boxes in this scene do not overlap or share a corner. The object must be
    // laid out in the last build, as rect_of is dereferenced directly. Green is exactly 1 for the
    // on_color #00ff00 and about 0.06 for the resting #101010.
    auto lit = [&](const char* name) {
        gfx::PixelRect r = *g.view.rect_of(g.find(std::string("Canvas/") + name));
        for (const gfx::UiItem& it : g.view.frame().ui)
            if (it.rect.x == r.x && it.rect.y == r.y && it.rect.w == r.w) return it.color.g == 1.0f;
        ADD_FAILURE() << name << " was not drawn";
        return false;
    };
    // Same lookup by corner, for the readouts; a readout that was not drawn gives "(none)", which
    // matches no expected text.
    auto text_at = [&](const char* name) {
        gfx::PixelRect r = *g.view.rect_of(g.find(std::string("Canvas/") + name));
        for (const gfx::UiItem& it : g.view.frame().ui)
            if (it.rect.x == r.x && it.rect.y == r.y) return it.text;
        return std::string("(none)");
    };
    g.build(1280, 720);
    EXPECT_TRUE(lit("On")) << "a fresh install has the music on";
    EXPECT_FALSE(lit("Off"));
    EXPECT_FALSE(lit("Tilt"));
    // Nothing has called set_host_shown yet, so these two are the view's own starting values.
    EXPECT_EQ(text_at("Volume"), "100%");
    EXPECT_EQ(text_at("Full"), "OFF");
    // Written straight to the store, with neither a step nor a call to the kit, so the next build
    // has to read the stored choice again.
    g.store.set_int("Sound", 0);
    g.store.set_int("MyControl", 2);
    g.view.set_host_shown({30, true});
    g.build(1280, 720);
    EXPECT_FALSE(lit("On"));
    EXPECT_TRUE(lit("Off"));
    EXPECT_TRUE(lit("Tilt")) << "the stored choice, whatever the kit holds now";
    EXPECT_EQ(text_at("Volume"), "30%");
    EXPECT_EQ(text_at("Full"), "ON");
    // Goes over all hits rather than only Louder, so a host action leaking onto an ordinary
    // settings button would fail too.
    for (const UiHit& h : g.view.hits())
        EXPECT_EQ(h.host_action, *h.name == "Louder" ? HostAction::VolumeUp : HostAction::None)
            << *h.name;
}

// ---- the world ---------------------------------------------------------------------------

const char* kWorldScene = R"({"name": "Test", "objects": [
 {"name": "Sun", "rotation": [50, 0, 0],
  "components": [{"type": "Light", "fields": {"color": [255, 255, 255], "directional": true}}]},
 {"name": "Lamp", "position": [0, 5, 0],
  "visual": {"shape": "sphere", "size": [1, 1, 1], "color": "#ffffff"},
  "components": [{"type": "Light", "fields": {"color": [255, 0, 0], "range": 20}}]},
 {"name": "Truck", "tag": "Player",
  "visual": {"shape": "truck", "size": [2.6, 3, 6], "color": "#c0392b"},
  "components": [{"type": "RigidBody", "fields": {}}, {"type": "VehicleController", "fields": {}}]},
 {"name": "CamA", "position": [0, 5, -10], "components": [{"type": "Camera", "fields": {}}]},
 {"name": "CamB", "position": [0, 9, -20], "components": [{"type": "Camera", "fields": {}}]},
 {"name": "CamTop", "active": false, "position": [0, 50, 0],
  "components": [{"type": "Camera", "fields": {"depth": 5}}]},
 {"name": "Tunnel", "position": [0, 0, 100],
  "visual": {"shape": "tunnel", "size": [14, 9, 100], "color": "#606060"}},
 {"name": "Ground", "visual": {"shape": "terrain", "size": [200, 1, 200], "color": "#00ff00",
  "cell": 8, "height": 6, "seed": 3, "roads": [[0, -100], [0, 100]], "mud": [[0, 20, 6]],
  "water": [[60, 0, 10]]}}]})";

// The truck's tyres (the wider wheel instances), front pair first.
std::vector<gfx::Instance> tyres(const gfx::RenderFrame& f) {
    // Returns copies, so a set taken from one build can be compared with a set from the next after
    // the frame has been overwritten.
    std::vector<gfx::Instance> out;
    float widest = 0;
    for (auto& in : f.instances)
        if (in.shape == gfx::Shape::Wheel) widest = std::max(widest, in.scale.x);
    // Exact float comparison holds here because widest was taken from these same values.
    for (auto& in : f.instances)
        if (in.shape == gfx::Shape::Wheel && in.scale.x == widest) out.push_back(in);
    // The truck faces +Z, so descending z puts the front pair at 0 and 1 and the rear pair at 2
    // and 3. Left and right within a pair are in no fixed order.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.position.z > b.position.z; });
    return out;
}

// The wheel's local X axis in world space. Spinning about the axle leaves it unchanged, so it
// shows steering alone.
gfx::Vec3 axle(const gfx::Instance& in) {
    return gfx::rotate(in.rotation, {1, 0, 0});
}

TEST(SceneViewWorld, TruckWheelsSteerAndSpinWithTheVehicle) {
    Game g(kWorldScene);
    auto straight = tyres(g.build());
    ASSERT_EQ(straight.size(), 4u);
    EXPECT_GT(straight[0].position.z, 0);  // the front pair
    EXPECT_LT(straight[3].position.z, 0);

    auto* vc = g.find("Truck").get<VehicleController>();
    vc->steer = 1;
    vc->wheel_spin = 1.2f;
    auto turned = tyres(g.build());
    // A z part above 0.3 means the axle has swung more than about 17 degrees from the X axis; the
    // absolute value accepts either direction.
    for (int i = 0; i < 2; ++i) EXPECT_GT(std::fabs(axle(turned[i]).z), 0.3f) << "front " << i;
    for (int i = 2; i < 4; ++i) EXPECT_NEAR(axle(turned[i]).z, 0, 1e-5f) << "rear " << i;
    // Spinning turns the rim about the axle: a point on the rim moves.
    gfx::Vec3 before = gfx::rotate(straight[3].rotation, {0, 1, 0});
    gfx::Vec3 after = gfx::rotate(turned[3].rotation, {0, 1, 0});
    // Distance between two unit vectors: 0 if the wheel had not spun, 2 after half a turn.
    EXPECT_GT(gfx::length(after - before), 0.5f);
}

TEST(SceneViewWorld, CameraOfHighestDepthThenTheLaterOneThenBehindThePlayer) {
    Game g(kWorldScene);
    EXPECT_FLOAT_EQ(g.build().camera.position.z, -20);  // CamB: same depth, later
    // Its depth of 5 beats the other two, which leave depth at the default.
    g.find("CamTop").set_active(true);
    EXPECT_FLOAT_EQ(g.build().camera.position.y, 50);
    // With no active camera left, the view has to make up its own from the object tagged Player.
    for (auto* name : {"CamA", "CamB", "CamTop"}) g.find(name).set_active(false);
    gfx::Camera c = g.build().camera;
    // The truck is 6 long and stands at the origin, so its tail is at z = -3 and the camera must
    // be beyond it.
    EXPECT_LT(c.position.z, -3);  // behind the truck, which faces +Z
    EXPECT_GT(c.position.y, 1);
    // The camera's forward axis has to lie within about 37 degrees of +Z.
    EXPECT_GT(gfx::rotate(c.rotation, {0, 0, 1}).z, 0.8f);  // looking at it
}

TEST(SceneViewWorld, LightsTheScenesSwitchChangeThePicture) {
    Game g(kWorldScene);
    // A copy, because the later builds overwrite the frame's lighting and this one is the
    // yardstick for night and tunnel.
    gfx::Lighting day = g.build().lighting;
    EXPECT_GT(day.sun.r, 0.5f);
    // Only the lamp counts as a point light; the sun is directional and goes into the sun colour.
    ASSERT_EQ(day.points.size(), 1u);
    EXPECT_GT(day.points[0].color.r, 0);
    EXPECT_EQ(day.points[0].color.g, 0);
    EXPECT_FLOAT_EQ(day.points[0].range, 20);
    EXPECT_FLOAT_EQ(day.points[0].position.y, 5);
    // The lamp's sphere shows its light's colour.
    auto lamp = std::find_if(g.view.frame().instances.begin(), g.view.frame().instances.end(),
                             [](auto& in) { return in.shape == gfx::Shape::Sphere; });
    ASSERT_NE(lamp, g.view.frame().instances.end());
    // The sphere's own colour is white, so green below half of red can only come from the lamp's
    // red light.
    EXPECT_LT(lamp->color.g, 0.5f * lamp->color.r);

    // The sun goes out: no sunlight, darker ambient and sky, brighter lamps.
    g.find("Sun").set_active(false);
    gfx::Lighting night = g.build().lighting;
    EXPECT_EQ(night.sun.r, 0);
    EXPECT_LT(night.ambient.r, day.ambient.r * 0.5f);
    EXPECT_LT(night.sky.b, day.sky.b);
    EXPECT_GT(night.points[0].color.r, day.points[0].color.r * 2);

    // A camera inside the tunnel sees no sun, however bright it is outside.
    g.find("Sun").set_active(true);
    // The tunnel is 100 long and centred on z = 100, so it runs from 50 to 150 with this camera in
    // the middle. CamB is still the camera chosen.
    g.find("CamB").set_position({0, 3, 100});
    gfx::Lighting inside = g.build().lighting;
    EXPECT_LT(inside.sun.r, day.sun.r * 0.2f);
    EXPECT_LT(inside.ambient.r, day.ambient.r);
}

TEST(SceneViewWorld, TerrainIsGeneratedOnceFromItsParameters) {
    Game g(kWorldScene);
    const auto& f = g.build();
    ASSERT_EQ(f.terrains.size(), 1u);
    const gfx::Terrain* t = f.terrains[0];
    // 200 units in cells of 8 make 25 cells, which need 26 grid points a side. The ground is
    // centred on the origin, so the first point is at -100.
    ASSERT_EQ(t->nx, 26);
    ASSERT_EQ(t->nz, 26);
    EXPECT_FLOAT_EQ(t->origin.x, -100);
    // Index of the grid point nearest to (x, z), stored row by row with x running fastest. For
    // (-4, -60), i = 96 / 8 = 12 and k = 40 / 8 = 5, giving 5 * 26 + 12 = 142. Nothing checks the
    // range, so both coordinates must stay within -100 to 100.
    auto at = [&](float x, float z) {
        int i = static_cast<int>(std::lround((x - t->origin.x) / t->cell));
        int k = static_cast<int>(std::lround((z - t->origin.z) / t->cell));
        return static_cast<std::size_t>(k) * t->nx + i;
    };
    EXPECT_EQ(t->heights[at(-4, -60)], 0);  // the road is flat
    EXPECT_EQ(t->surface[at(-4, -60)], gfx::kRoad);
    EXPECT_GT(t->heights[at(-68, -60)], 0.3f);  // hills away from it
    EXPECT_EQ(t->surface[at(-68, -60)], gfx::kGrass);
    // This point is as close to the road line as (-4, -60) but lies 4 from the centre of the mud
    // patch, so mud wins over road where they overlap.
    EXPECT_EQ(t->surface[at(-4, 20)], gfx::kMud);
    EXPECT_EQ(t->surface[at(60, -4)], gfx::kWater);
    EXPECT_LT(t->heights[at(60, -4)], 0);
    EXPECT_GT(t->heights[at(-100, -60)], 5);  // the edge rises into a bank: the world's end

    // The road strip lies along the road line.
    bool strip = std::any_of(f.instances.begin(), f.instances.end(), [](auto& in) {
        // The limit of 150 sits between the tunnel's length of 100 and the road's 200.
        return in.shape == gfx::Shape::Box && in.scale.z > 150 && std::fabs(in.position.x) < 1e-3f;
    });
    EXPECT_TRUE(strip);

    // Comparing the pointer, not the contents, shows that the very same terrain is handed out
    // again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.build().terrains[0], t);
    EXPECT_EQ(g.view.stats().terrains, 1);
}

TEST(SceneViewWorld, FramesReuseTheirStorageAndTheCacheFollowsTheScene) {
    Game g(kWorldScene);
    g.build();
    // Taken from the second build, once the first has grown the list; an unchanged address from
    // here on means no reallocation.
    const gfx::Instance* data = g.build().instances.data();
    std::size_t count = g.view.frame().instances.size();
    for (int i = 0; i < 5; ++i) {
        g.rt->step(16667);
        EXPECT_EQ(g.build().instances.data(), data);
    }
    // Seven builds so far and one rebuild: stepping the game does not invalidate the cache, while
    // removing an object below does.
    EXPECT_EQ(g.view.stats().rebuilds, 1);

    g.rt->destroy(g.find("Lamp"));
    g.rt->step(16667);
    const auto& f = g.build();
    EXPECT_EQ(g.view.stats().rebuilds, 2);
    // The lamp accounted for one instance, its sphere, and for the scene's only point light.
    EXPECT_EQ(f.instances.size(), count - 1);
    EXPECT_TRUE(f.lighting.points.empty());
}

TEST(SceneViewWorld, ParsesColours) {
    gfx::Rgba c = parse_color("#ff800040");
    EXPECT_FLOAT_EQ(c.r, 1);
    // 0x80 is 128 / 255, about 0.502, and the alpha 0x40 is 64 / 255, about 0.251.
    EXPECT_NEAR(c.g, 0.502f, 1e-3f);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_NEAR(c.a, 0.251f, 1e-3f);
    EXPECT_FLOAT_EQ(parse_color("#00ff00").a, 1);
    // Bad input must return the fallback. Its alpha of 0.5 tells it apart from a parsed six-digit
    // colour, which has alpha 1. The cases include a missing hash, a wrong length and a digit that
    // is not hexadecimal.
    for (const char* bad : {"", "00ff00", "#00ff0", "#00gg00"})
        EXPECT_FLOAT_EQ(parse_color(bad, {0, 0, 0, 0.5f}).a, 0.5f) << bad;
}

}  // namespace
}  // namespace slog
