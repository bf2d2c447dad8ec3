// Where the window draws a chase camera from: as the kit places it on open ground, in front of a
// wall or a hill that stands in the way (and back out, eased, once it is gone), and behind the
// middle of a truck and trailer with both in view. The kit's own settings stay as set.
#include <cmath>

#include "host/window/chase_view.h"
#include "physics/fixture.h"

namespace slog::test {
namespace {

struct Chase {
    PhysWorld w;
    Object* truck = nullptr;
    Object* cam_obj = nullptr;
    ChaseCamera* cam = nullptr;
    ChaseView view;

    explicit Chase(Value ground = terrain_visual(400, 0)) {
        w.terrain(std::move(ground));
        truck = &w.truck({0, 0, 0});
        cam_obj = &w.add("Cam");
        cam = static_cast<ChaseCamera*>(&w.rt->add_component(*cam_obj, "ChaseCamera"));
        cam->target = truck->ref();
        cam->distance_ = 9;
        cam->height_ = 3.5f;
        w.live(*cam_obj);
        w.run(0.2);
    }
    gfx::Vec3 shot() {
        auto s = chase_shot(*w.rt, *cam, view);
        if (!s) throw std::runtime_error("no shot");
        return s->position;
    }
    Object& wall(Vec3 at, Vec3 size) { return w.solid("box", at, size); }
};

float behind(gfx::Vec3 p) {
    return -p.z;  // the truck faces +Z from the origin
}

TEST(ChaseView, OnOpenGroundItIsWhereTheKitPutsTheCamera) {
    Chase c;
    gfx::Vec3 p = c.shot();
    Vec3 kit = c.cam_obj->position();
    EXPECT_NEAR(p.x, kit.x, 0.05f);
    EXPECT_NEAR(p.y, kit.y, 0.05f);
    EXPECT_NEAR(p.z, kit.z, 0.05f);
    EXPECT_NEAR(behind(p), 9, 0.2f);
}

TEST(ChaseView, PullsInFrontOfAWallAtOnceAndEasesBackOutWhenItGoes) {
    Chase c;
    c.shot();
    Object& wall = c.wall({0, 2, -5}, {10, 6, 1});  // 5 m behind the truck, 1 m thick
    c.w.run(0.05);
    gfx::Vec3 p = c.shot();
    EXPECT_LT(behind(p), 4.5f);  // on the truck's side of the wall, never in it
    EXPECT_GT(behind(p), 1.0f);
    // The kit keeps what the game set.
    EXPECT_EQ(c.cam->distance(), 9);
    EXPECT_EQ(c.cam->height(), 3.5f);

    wall.set_active(false);
    c.w.run(0.05);
    float last = behind(c.shot());
    EXPECT_LT(last, 6.0f);  // on its way out, not there in one frame
    for (int i = 0; i < 90; ++i) {
        c.w.frames(1);
        float now = behind(c.shot());
        EXPECT_GE(now, last - 1e-4f);
        last = now;
    }
    EXPECT_NEAR(last, 9, 0.2f);
}

TEST(ChaseView, StaysAboveAHillBehindTheTruck) {
    // The ground rises steeply toward -Z: the spot 9 m behind is inside the slope.
    Value v = terrain_visual(400, 0, 4, false);
    Value::Object o(v.find("visual")->as_object());
    o["tilt"] = num_list({0, -0.5});
    Chase c(visual(std::move(o)));
    gfx::Vec3 p = c.shot();
    auto ground = c.w.rt->physics().ground_height(p.x, p.z);
    ASSERT_TRUE(ground.has_value());
    EXPECT_GT(p.y, *ground + 0.5f);
    EXPECT_LT(behind(p), 9);
}

TEST(ChaseView, FramesATruckAndItsTrailerFromBehindTheMiddleOfTheRig) {
    Chase c;
    Object& trailer = c.w.add("Trailer");
    trailer.set_local_position({0, 0, -9});
    auto& b = c.w.with<RigidBody>(trailer);
    b.wheeled = true;
    b.chassis = {2.4f, 0.7f, 6};
    b.hitch = c.truck->ref();
    b.hitch_at = {0, 0.9f, -3.4f};
    b.hitch_own = {0, 0.9f, 5.6f};
    c.w.live(trailer);
    c.cam->distance_ = 16;
    c.cam->height_ = 4;
    c.w.run(0.5);
    auto s = chase_shot(*c.w.rt, *c.cam, c.view);
    ASSERT_TRUE(s.has_value());
    float mid = (c.truck->position().z + trailer.position().z) / 2;
    EXPECT_NEAR(s->position.z, mid - 16, 0.3f);
    EXPECT_NEAR(s->position.y, 1 + 4, 0.3f);  // up from the rig's middle, a metre up
    // Both ahead of the camera and near the middle of its view.
    for (Object* o : {c.truck, &trailer}) {
        gfx::Vec3 d =
            gfx::Vec3{o->position().x, o->position().y + 1, o->position().z} - s->position;
        gfx::Vec3 local =
            gfx::rotate({-s->rotation.x, -s->rotation.y, -s->rotation.z, s->rotation.w}, d);
        ASSERT_GT(local.z, 1.0f) << o->name();
        EXPECT_LT(std::abs(local.y / local.z), std::tan(30 * 3.14159f / 180) * 0.8f) << o->name();
    }
}

}  // namespace
}  // namespace slog::test
