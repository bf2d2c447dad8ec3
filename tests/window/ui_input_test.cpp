// Pointer presses, on-screen driving controls and the combined driving input, on plain data: a
// list of hit rectangles as the scene view would lay them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/window/ui_input.h"

namespace slog {
namespace {

using gfx::PointerEvent;
using K = PointerEvent::Kind;

struct Layout {
    std::vector<std::string> names;
    std::vector<UiHit> hits;
    int keys[16] = {};  // identities

    // Names are reserved up front so their addresses stay put.
    Layout() { names.reserve(16); }
    int add(std::string name, UiHit::Kind kind, gfx::PixelRect r, bool pressable = true,
            DriveControl c = DriveControl::None, int panel = -1) {
        int i = static_cast<int>(hits.size());
        names.push_back(std::move(name));
        const void* p = panel < 0 ? nullptr : &keys[panel];
        if (kind == UiHit::Kind::Panel && !p) p = &keys[i];
        hits.push_back(
            {&keys[i], nullptr, &names.back(), kind, c, pressable, r, UiHit::AdAction::None, p});
        return i;
    }
    int control(std::string name, DriveControl c, gfx::PixelRect r) {
        return add(std::move(name), UiHit::Kind::Control, r, false, c);
    }
};

PointerEvent ev(K k, float x, float y, int id = 0) {
    return {k, x, y, id};
}

TEST(HitTest, TopMostRectangleUnderThePointerWins) {
    Layout l;
    int below = l.add("Below", UiHit::Kind::Button, {0, 0, 100, 100});
    int above = l.add("Above", UiHit::Kind::Panel, {50, 50, 100, 100});
    EXPECT_EQ(hit_test(l.hits, 10, 10), below);
    EXPECT_EQ(hit_test(l.hits, 60, 60), above);  // drawn later, so on top
    EXPECT_EQ(hit_test(l.hits, 149.9f, 149.9f), above);
    EXPECT_EQ(hit_test(l.hits, 150, 150), -1);  // right and bottom edges are outside
    EXPECT_EQ(hit_test(l.hits, -1, 10), -1);
}

TEST(PointerInput, AClickPressesTheButtonItWentDownAndUpOn) {
    Layout l;
    int go = l.add("Go", UiHit::Kind::Button, {0, 0, 100, 50});
    l.add("Other", UiHit::Kind::Button, {0, 100, 100, 50});
    PointerInput p;
    EXPECT_EQ(p.handle(ev(K::Move, 20, 20), l.hits), -1);
    EXPECT_EQ(p.handle(ev(K::Down, 20, 20), l.hits), -1);
    EXPECT_EQ(p.handle(ev(K::Up, 30, 25), l.hits), go);

    // Down on one button, up on another: neither is pressed (the press was dragged away).
    EXPECT_EQ(p.handle(ev(K::Down, 20, 20), l.hits), -1);
    EXPECT_EQ(p.handle(ev(K::Up, 20, 120), l.hits), -1);
    // An up without a down presses nothing.
    EXPECT_EQ(p.handle(ev(K::Up, 20, 20), l.hits), -1);
}

TEST(PointerInput, PanelsAndDisabledButtonsSwallowClicks) {
    Layout l;
    l.add("Behind", UiHit::Kind::Button, {0, 0, 200, 200});
    l.add("Cover", UiHit::Kind::Panel, {0, 0, 100, 200});
    l.add("Off", UiHit::Kind::Button, {150, 0, 50, 50}, /*pressable=*/false);
    PointerInput p;
    for (float x : {50.0f, 175.0f}) {
        p.handle(ev(K::Down, x, 20), l.hits);
        EXPECT_EQ(p.handle(ev(K::Up, x, 20), l.hits), -1) << "at x " << x;
    }
    // The disabled button's click is told apart, once, so the screen can say why.
    EXPECT_EQ(p.take_locked_click(), 2);
    EXPECT_EQ(p.take_locked_click(), -1);
    p.handle(ev(K::Down, 120, 150), l.hits);
    EXPECT_EQ(p.handle(ev(K::Up, 120, 150), l.hits), 0);  // the uncovered part still works
    EXPECT_EQ(p.take_locked_click(), -1);
    // Dragged off the disabled button before letting go: no click at all.
    p.handle(ev(K::Down, 175, 20), l.hits);
    p.handle(ev(K::Up, 175, 120), l.hits);
    EXPECT_EQ(p.take_locked_click(), -1);
}

TEST(PointerInput, DragsOnTheWorldFeedMouseXAndThePointerState) {
    Layout l;
    l.add("Gas", UiHit::Kind::Control, {1000, 500, 100, 100}, false, DriveControl::Gas);
    PointerInput p;
    p.handle(ev(K::Move, 100, 100), l.hits);
    auto idle = p.take_frame();
    EXPECT_FALSE(idle.held || idle.down || idle.up);
    EXPECT_EQ(idle.mouse_x, 0);  // moving without a press is not a drag

    p.handle(ev(K::Down, 100, 100), l.hits);
    p.handle(ev(K::Move, 130, 100), l.hits);
    p.handle(ev(K::Move, 120, 140), l.hits);
    auto f = p.take_frame();
    EXPECT_TRUE(f.held && f.down && !f.up);
    EXPECT_FLOAT_EQ(f.mouse_x, 20 * kMouseAxisPerPixel);

    // A finger on the gas pedal moving does not turn the camera; the second finger is the
    // pointer that is already down, so there is no new down edge.
    p.handle(ev(K::Down, 1050, 550, 1), l.hits);
    p.handle(ev(K::Move, 1090, 550, 1), l.hits);
    auto g = p.take_frame();
    EXPECT_TRUE(g.held && !g.down);
    EXPECT_EQ(g.mouse_x, 0);

    p.handle(ev(K::Up, 120, 140), l.hits);
    EXPECT_FALSE(p.take_frame().up);  // a finger is still down
    p.handle(ev(K::Up, 1090, 550, 1), l.hits);
    auto h = p.take_frame();
    EXPECT_TRUE(h.up && !h.held);
    EXPECT_FALSE(p.take_frame().up);  // edges last one frame
}

TEST(PointerInput, HeldControlsDrive) {
    struct Case {
        DriveControl control;
        float x;  // where the pointer is held, in a control 200 px wide from x = 100
        DriveInput expect;
    };
    const Case cases[] = {
        {DriveControl::Gas, 150, {1, 0, false}},
        {DriveControl::Brake, 150, {-1, 0, true}},
        {DriveControl::Handbrake, 150, {0, 0, true}},
        {DriveControl::Left, 150, {0, -1, false}},
        {DriveControl::Right, 150, {0, 1, false}},
        {DriveControl::Wheel, 250, {0, 0.5f, false}},  // 3/4 across: half right
        {DriveControl::Wheel, 100, {0, -1, false}},
    };
    for (const Case& c : cases) {
        Layout l;
        l.add("Control", UiHit::Kind::Control, {100, 100, 200, 100}, false, c.control);
        PointerInput p;
        p.handle(ev(K::Down, 150, 150), l.hits);
        p.handle(ev(K::Move, c.x, 150), l.hits);
        DriveInput d = p.controls(l.hits);
        EXPECT_FLOAT_EQ(d.throttle, c.expect.throttle) << static_cast<int>(c.control);
        EXPECT_FLOAT_EQ(d.steer, c.expect.steer) << static_cast<int>(c.control);
        EXPECT_EQ(d.brake, c.expect.brake) << static_cast<int>(c.control);
        ASSERT_EQ(p.held_keys().size(), 1u);
        EXPECT_EQ(p.held_keys()[0], l.hits[0].key);
        p.handle(ev(K::Up, c.x, 150), l.hits);
        EXPECT_FLOAT_EQ(p.controls(l.hits).throttle + p.controls(l.hits).steer, 0);
    }
}

TEST(PointerInput, TwoFingersOnOppositeArrowsCancelAndAHiddenControlLetsGo) {
    Layout l;
    l.add("Left", UiHit::Kind::Control, {0, 0, 100, 100}, false, DriveControl::Left);
    l.add("Right", UiHit::Kind::Control, {200, 0, 100, 100}, false, DriveControl::Right);
    l.add("Gas", UiHit::Kind::Control, {400, 0, 100, 100}, false, DriveControl::Gas);
    PointerInput p;
    p.handle(ev(K::Down, 50, 50, 1), l.hits);
    p.handle(ev(K::Down, 250, 50, 2), l.hits);
    p.handle(ev(K::Down, 450, 50, 3), l.hits);
    DriveInput d = p.controls(l.hits);
    EXPECT_EQ(d.steer, 0);
    EXPECT_EQ(d.throttle, 1);
    // The level ends and the controls disappear under the fingers.
    l.hits.clear();
    d = p.controls(l.hits);
    EXPECT_EQ(d.steer, 0);
    EXPECT_EQ(d.throttle, 0);
    EXPECT_TRUE(p.held_keys().empty());
}

TEST(FindButton, TopMostReachablePressableButtonByWordOrder) {
    Layout l;
    l.add("HornBtn", UiHit::Kind::Button, {0, 0, 10, 10});
    l.add("hornBig", UiHit::Kind::Button, {20, 0, 10, 10});
    l.add("HornOff", UiHit::Kind::Button, {40, 0, 10, 10}, /*pressable=*/false);
    EXPECT_EQ(find_button(l.hits, kHornWords), 1);        // case does not matter; top-most first
    l.add("Strip", UiHit::Kind::Panel, {15, 0, 30, 10});  // drawn over hornBig's middle
    EXPECT_EQ(find_button(l.hits, kHornWords), 0);
    EXPECT_FALSE(reachable(l.hits, 1));
    EXPECT_TRUE(reachable(l.hits, 0));
}

// Esc acts on the top-most open panel: its Resume, else its Back, else nothing; with no panel
// open, the screen's Pause, else its Back.
TEST(BackButton, TopMostPanelFirstThenTheScreen) {
    struct Case {
        const char* what;
        bool pause_panel, complete_panel, complete_on_top;
        const char* expected;  // null: nothing
    };
    const Case cases[] = {
        {"playing", false, false, false, "PauseBtn"},
        {"paused", true, false, false, "ResumeBtn"},
        {"complete", false, true, false, nullptr},
        {"pause under complete", true, true, true, nullptr},
        {"complete under pause", true, true, false, "ResumeBtn"},
    };
    for (const Case& c : cases) {
        Layout l;
        l.add("PauseBtn", UiHit::Kind::Button, {1200, 20, 60, 60});
        l.add("BackBtn", UiHit::Kind::Button, {20, 20, 60, 60});
        auto complete = [&] {
            int p = l.add("CompletePanel", UiHit::Kind::Panel, {0, 0, 1280, 720});
            l.add("HomeBtn", UiHit::Kind::Button, {400, 500, 100, 60}, true, {}, p);
            l.add("NextBtn", UiHit::Kind::Button, {700, 500, 100, 60}, true, {}, p);
        };
        auto pause = [&] {
            int p = l.add("PausePanel", UiHit::Kind::Panel, {0, 0, 1280, 720});
            l.add("Box", UiHit::Kind::Panel, {380, 150, 520, 420}, false, {}, p);
            l.add("ResumeBtn", UiHit::Kind::Button, {490, 300, 300, 70}, true, {}, p);
            l.add("HomeBtn", UiHit::Kind::Button, {490, 480, 300, 70}, true, {}, p);
        };
        if (c.complete_panel && !c.complete_on_top) complete();
        if (c.pause_panel) pause();
        if (c.complete_panel && c.complete_on_top) complete();
        int i = back_button(l.hits);
        SCOPED_TRACE(c.what);
        if (!c.expected) {
            EXPECT_EQ(i, -1);
        } else {
            ASSERT_GE(i, 0);
            EXPECT_EQ(*l.hits[i].name, c.expected);
        }
    }
    // A screen without a pause button goes back.
    Layout menu;
    menu.add("BackBtn", UiHit::Kind::Button, {20, 20, 60, 60});
    EXPECT_EQ(back_button(menu.hits), 0);
}

TEST(KeysThroughControls, OnlyControlsShownAndReachableTakeKeys) {
    Layout l;
    l.control("Left", DriveControl::Left, {0, 600, 100, 100});
    l.control("Right", DriveControl::Right, {120, 600, 100, 100});
    l.control("Brake", DriveControl::Brake, {1000, 600, 100, 100});
    l.control("Gas", DriveControl::Gas, {1150, 600, 100, 100});
    std::vector<const void*> worked;
    DriveInput d = keys_through_controls({1, -1, true}, l.hits, false, 0, &worked);
    EXPECT_EQ(d.throttle, 1);
    EXPECT_EQ(d.steer, -1);
    EXPECT_TRUE(d.brake);  // no handbrake: the brake pedal takes Space
    EXPECT_EQ(worked.size(), 3u);
    EXPECT_EQ(keys_through_controls({-1, 1, false}, l.hits, false, 0).throttle, -1);
    // In Gyro mode the tilt steers while the controls show; the arrow keys do not.
    EXPECT_FLOAT_EQ(keys_through_controls({0, -1, false}, l.hits, true, 0.4f).steer, 0.4f);

    // A panel over the pedals and the arrows (paused, complete): nothing goes through.
    l.add("PausePanel", UiHit::Kind::Panel, {0, 0, 1280, 720});
    d = keys_through_controls({1, 1, true}, l.hits, true, 0.4f);
    EXPECT_EQ(d.throttle, 0);
    EXPECT_EQ(d.steer, 0);
    EXPECT_FALSE(d.brake);
    // Hidden controls (an intro): no hits at all.
    EXPECT_EQ(keys_through_controls({1, 1, false}, {}, false, 0).throttle, 0);

    // Steering-wheel mode: the wheel takes both arrow directions.
    Layout w;
    w.control("Wheel", DriveControl::Wheel, {0, 500, 200, 200});
    EXPECT_EQ(keys_through_controls({0, 1, false}, w.hits, false, 0).steer, 1);
    EXPECT_EQ(keys_through_controls({0, -0.5f, false}, w.hits, false, 0).steer, -0.5f);
    EXPECT_EQ(keys_through_controls({1, 0, false}, w.hits, false, 0).throttle, 0);  // no pedal
}

TEST(DriveInput, KeysTouchAndTiltCombine) {
    DriveInput keys{1, -1, false}, touch{1, 0.5f, true};
    DriveInput d = combine_drive(keys, touch, /*gyro=*/false, 0.9f);
    EXPECT_EQ(d.throttle, 1);  // clamped
    EXPECT_FLOAT_EQ(d.steer, -0.5f);
    EXPECT_TRUE(d.brake);
    // In Gyro mode the tilt steers instead of the arrow keys.
    d = combine_drive(keys, {}, /*gyro=*/true, 0.25f);
    EXPECT_FLOAT_EQ(d.steer, 0.25f);

    // The tilt leans toward the held direction at its rate and stops there.
    float t = 0;
    t = follow_tilt(t, 1, 0.1f, 3);
    EXPECT_FLOAT_EQ(t, 0.3f);
    for (int i = 0; i < 10; ++i) t = follow_tilt(t, 1, 0.1f, 3);
    EXPECT_FLOAT_EQ(t, 1);
    t = follow_tilt(t, 0, 0.2f, 3);
    EXPECT_FLOAT_EQ(t, 0.4f);
    EXPECT_FLOAT_EQ(follow_tilt(0.1f, 0, 1, 3), 0);
}

}  // namespace
}  // namespace slog
