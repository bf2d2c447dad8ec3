// The touch camera's per-frame rules: coasting, dragging, holding still and a fresh press.
#include <cmath>

#include "fixture.h"
#include "mission/TouchCameraRotation.h"

namespace slog::test {
namespace {

struct Rig {
    Game g;
    Object* rig = nullptr;
    TouchCameraRotation* cam = nullptr;
    Rig() {
        g.load("Garage");  // any scene: the component depends on nothing else
        rig = &g.rt->active_scene()->create("CameraRig");
        cam = &static_cast<TouchCameraRotation&>(g.rt->add_component(*rig, "TouchCameraRotation"));
        g.rt->make_live(*rig);
    }
    double yaw() const {
        Quat q = rig->rotation();
        return 2 * std::atan2(static_cast<double>(q.y), static_cast<double>(q.w)) * 180 / M_PI;
    }
    // One frame with this input; returns the turn it made, in degrees.
    double frame(bool held, float dx, bool down = false) {
        Input& in = g.rt->input();
        in.pointer_held = held;
        in.pointer_down = down;
        in.mouse_x = dx;
        double before = yaw();
        g.rt->step(16667);
        return yaw() - before;
    }
};

TEST(TouchCamera, WithoutInputItTurnsSlowlyInThePositiveDirection) {
    Rig r;
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(r.frame(false, 0), 0.05, 1e-4) << i;
    EXPECT_EQ(r.cam->speed(), 0.5f);
}

TEST(TouchCamera, DragTurnsAgainstTheFingerAndCoastsDownAfterRelease) {
    Rig r;
    EXPECT_NEAR(r.frame(true, 0, true), 0, 1e-6);  // the press itself stops the turn
    EXPECT_EQ(r.cam->speed(), 0);
    EXPECT_NEAR(r.frame(true, 4), -0.4, 1e-4);  // the first frame has no previous movement
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.frame(true, 4), -0.8, 1e-4) << i;
    EXPECT_EQ(r.cam->speed(), 8);
    EXPECT_EQ(r.cam->direction(), -1);
    // Released: the speed falls by 0.05 a frame, still turning the way of the drag.
    EXPECT_NEAR(r.frame(false, 0), -0.795, 1e-4);
    EXPECT_NEAR(r.frame(false, 0), -0.79, 1e-4);
    for (int i = 0; i < 400; ++i) r.frame(false, 0);
    EXPECT_GE(r.cam->speed(), 0.5f);
    EXPECT_LE(r.cam->speed(), 0.55f);
    double settled = r.frame(false, 0);
    EXPECT_LT(settled, -0.05 + 1e-4);
    EXPECT_GT(settled, -0.055 - 1e-4);
    EXPECT_NEAR(r.frame(false, 0), settled, 1e-5);  // it never stops
}

TEST(TouchCamera, DraggingLeftTurnsPositive) {
    Rig r;
    r.frame(true, 0, true);
    r.frame(true, -3);
    EXPECT_NEAR(r.frame(true, -3), 0.6, 1e-4);
    EXPECT_EQ(r.cam->direction(), 1);
}

TEST(TouchCamera, HoldingStillTurnsOnceMoreThenStops) {
    Rig r;
    r.frame(true, 0, true);
    r.frame(true, 5);
    r.frame(true, 5);
    // Movement 0 after 5: the speed becomes 5 and the turn follows the sign of -5 once more.
    EXPECT_NEAR(r.frame(true, 0), -0.5, 1e-4);
    EXPECT_EQ(r.cam->speed(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.frame(true, 0), 0, 1e-6) << i;
    EXPECT_EQ(r.cam->speed(), 0);
    EXPECT_EQ(r.cam->direction(), -1);
}

TEST(TouchCamera, APressZeroesTheSpeedEvenInAFastCoast) {
    Rig r;
    r.frame(true, 0, true);
    for (int i = 0; i < 3; ++i) r.frame(true, 10);
    r.frame(false, 0);
    ASSERT_GT(r.cam->speed(), 15);
    EXPECT_NEAR(r.frame(true, 0, true), 0, 1e-6);
    EXPECT_EQ(r.cam->speed(), 0);
    // A tap: released at once, the speed climbs back by 0.05 a frame, in the drag's direction.
    EXPECT_NEAR(r.frame(false, 0), -0.005, 1e-5);
    EXPECT_NEAR(r.frame(false, 0), -0.01, 1e-5);
}

}  // namespace
}  // namespace slog::test
