// The HUD's readouts from the kit's state: where a truck stands along its route, its speed (0 at
// rest, whatever its springs do), the reverse gear, the objective and the arrow to the next point,
// as the scene view draws them.
#include <cmath>

#include "host/window/hud.h"
#include "host/window/scene_view.h"
#include "physics/fixture.h"

namespace slog::test {
namespace {

Route& add_route(PhysWorld& w, std::vector<Vec3> pts, std::string objective = {},
                 float finish_before = 0) {
    Object& o = w.add("Route");
    auto& r = static_cast<Route&>(w.rt->add_component(o, "Route"));
    r.points.items() = std::move(pts);
    r.objective = std::move(objective);
    r.finish_before = finish_before;
    w.live(o);
    return r;
}

TEST(RouteProgress, FindsTheLegTheNextPointAndTheWayLeft) {
    PhysWorld w;
    Route& r = add_route(w, {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {10, 0, 20}});
    struct Case {
        const char* what;
        Vec3 at;
        std::size_t leg, next;
        float to_end;
    } cases[] = {
        {"at the start", {0, 0, 0}, 0, 1, 30},
        {"beside the first leg", {2, 0, 3}, 0, 1, 27},
        {"close to a point: the one after", {0.5f, 0, 17}, 1, 3, 13},
        {"round the corner", {5, 0, 21}, 2, 3, 5},
        {"past the end", {16, 0, 20}, 2, 3, 0},
        {"before the start", {0, 0, -8}, 0, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouteProgress p = route_progress(r, c.at);
        EXPECT_EQ(p.leg, c.leg);
        EXPECT_EQ(p.next, c.next);
        EXPECT_NEAR(p.to_end, c.to_end, 0.05f);
    }
    Route& one = add_route(w, {{3, 0, 4}});
    EXPECT_NEAR(route_progress(one, {0, 0, 0}).to_end, 5, 1e-4f);
    EXPECT_EQ(route_progress(one, {0, 0, 0}).next, 0u);
}

TEST(Hud, SpeedReadsZeroAtRestAndWholeKmhEitherWayWithTheReverseGear) {
    PhysWorld w;
    w.terrain(terrain_visual(400, 0));
    Object& t = w.truck({0, 0, 0});
    w.run(2);  // at rest on its springs, which bob it up and down a little
    HudState h = read_hud(*w.rt, {0, 0, 1});
    ASSERT_TRUE(h.vehicle);
    EXPECT_EQ(speed_text(h.ground_speed), "0 km/h");
    EXPECT_FALSE(reversing(h.ground_speed));
    w.run(3, -1);  // backwards
    h = read_hud(*w.rt, {0, 0, 1});
    EXPECT_LT(h.ground_speed, -2);
    EXPECT_TRUE(reversing(h.ground_speed));
    EXPECT_EQ(speed_text(h.ground_speed),
              std::to_string(std::lround(-h.ground_speed * 3.6f)) + " km/h");
    EXPECT_LT(t.position().z, -2);
    const std::pair<float, const char*> cases[] = {
        {0, "0 km/h"}, {0.13f, "0 km/h"}, {10, "36 km/h"}, {-10, "36 km/h"}, {16.7f, "60 km/h"}};
    for (auto [v, text] : cases) EXPECT_EQ(speed_text(v), text) << v;
}

TEST(Hud, TheArrowPointsToTheNextRoutePointAsSeenFromTheCameraAndCountsToTheFinish) {
    PhysWorld w;
    w.terrain(terrain_visual(400, 0));
    add_route(w, {{0, 0, 0}, {0, 0, 40}, {40, 0, 40}}, "Mud road: to the gate", 10);
    w.truck({0, 0, 0});
    w.run(0.5);
    HudState h = read_hud(*w.rt, {0, 0, 1});
    EXPECT_EQ(h.objective, "Mud road: to the gate");
    ASSERT_TRUE(h.route);
    EXPECT_NEAR(h.bearing, 0, 0.02f);    // straight ahead
    EXPECT_NEAR(h.to_finish, 70, 0.1f);  // 80 along the route, the line 10 before its end
    EXPECT_EQ(distance_text(h.to_finish), "70 m");
    // The camera turned to the right: the same point is now to its left.
    h = read_hud(*w.rt, {1, 0, 1});
    EXPECT_NEAR(h.bearing, -3.14159f / 4, 0.02f);
    EXPECT_EQ(distance_text(-3), "0 m");
}

TEST(Hud, TheSceneViewDrawsTheReadoutsInTheirRectangles) {
    PhysWorld w;
    w.terrain(terrain_visual(400, 0));
    add_route(w, {{0, 0, 0}, {30, 0, 30}}, "Yard run: out through the gate");
    w.truck({0, 0, 0});
    Object& cv = w.add("Canvas");
    cv.set_visual(Value(Value::Object{{"ui", Value(Value::Object{})}}));
    auto readout = [&](const char* name, const char* hud, double x) {
        Object& o = w.add(name, &cv);
        o.set_visual(
            Value(Value::Object{{"ui", Value(Value::Object{{"anchor", num_list({0, 0, 0, 0})},
                                                           {"rect", num_list({x, 50, 200, 50})},
                                                           {"hud", Value(std::string(hud))}})}}));
    };
    readout("Speed", "speed", 110);
    readout("Reverse", "reverse", 330);
    readout("Objective", "objective", 550);
    readout("Route", "route", 770);
    w.live(cv);
    w.run(1);
    SceneView view;
    view.build(*w.rt, 1280, 720);
    auto texts = [&] {
        std::vector<std::string> out;
        for (const gfx::UiItem& it : view.frame().ui)
            if (!it.text.empty()) out.push_back(it.text);
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"0 km/h", "Yard run: out through the gate",
                                                 "42 m"}));  // no reverse gear at rest
    const gfx::UiItem* arrow = nullptr;
    for (const gfx::UiItem& it : view.frame().ui)
        if (it.has_image && it.image == "pointer") arrow = &it;
    ASSERT_NE(arrow, nullptr);
    EXPECT_GT(arrow->angle, 0.3f);       // the point lies ahead and to the right
    EXPECT_NEAR(arrow->rect.x, 670, 1);  // in the left of the readout's rectangle
    w.run(3, -1);
    view.build(*w.rt, 1280, 720);
    EXPECT_EQ(texts()[1], "R");
}

}  // namespace
}  // namespace slog::test
