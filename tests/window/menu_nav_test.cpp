// Menus by keyboard and pad on plain data: the focus opens on the first button in reading order,
// moves to the nearest button in the pressed direction without wrapping, stays in the top-most
// layer, and gives way to driving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/window/menu_nav.h"

namespace slog {
namespace {

struct Layout {
    std::vector<std::string> names;
    std::vector<UiHit> hits;
    int keys[32] = {};

    Layout() { names.reserve(32); }
    int add(std::string name, UiHit::Kind kind, gfx::PixelRect r, int panel = -1,
            bool pressable = true) {
        int i = static_cast<int>(hits.size());
        names.push_back(std::move(name));
        const void* p = panel < 0 ? nullptr : &keys[panel];
        if (kind == UiHit::Kind::Panel && !p) p = &keys[i];
        hits.push_back({&keys[i], nullptr, &names.back(), kind, DriveControl::None,
                        kind == UiHit::Kind::Button && pressable, r, UiHit::AdAction::None, p});
        return i;
    }
    int button(std::string name, float x, float y, float w = 100, float h = 50, int panel = -1) {
        return add(std::move(name), UiHit::Kind::Button, {x, y, w, h}, panel);
    }
    std::string name(int i) const { return i < 0 ? "-" : *hits[i].name; }
};

// The main menu's buttons, as laid out at 1280x720.
Layout main_menu() {
    Layout l;
    l.button("PlayBtn", 480, 285, 320, 110);
    l.button("SettingsBtn", 310, 440, 300, 80);
    l.button("ShareBtn", 670, 440, 300, 80);
    for (int i = 0; i < 5; ++i)
        l.button(std::string("Link") + std::to_string(i), 50.0f + i * 240, 628, 220, 64);
    l.button("ExitBtn", 20, 90, 140, 60);
    return l;
}

TEST(MenuNav, ReadingOrderTakesRowsFromTheTopThenLeftToRight) {
    Layout l = main_menu();
    std::vector<int> all = layer_buttons(l.hits, nullptr);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(l.name(first_in_reading_order(l.hits, all)), "ExitBtn");
    // A row is the buttons level with each other, even when their tops differ a little.
    Layout row;
    row.button("Right", 300, 100, 100, 60);
    row.button("Left", 100, 110, 100, 60);
    row.button("Below", 0, 200);
    EXPECT_EQ(row.name(first_in_reading_order(row.hits, layer_buttons(row.hits, nullptr))), "Left");
    EXPECT_EQ(first_in_reading_order(row.hits, {}), -1);
}

TEST(MenuNav, MovesToTheNearestCentreThatWayAndNeverWraps) {
    Layout l = main_menu();
    std::vector<int> b = layer_buttons(l.hits, nullptr);
    auto go = [&](const char* from, NavDir d) {
        int at = -1;
        for (std::size_t i = 0; i < l.hits.size(); ++i)
            if (l.name(static_cast<int>(i)) == from) at = static_cast<int>(i);
        return l.name(nearest_in_direction(l.hits, b, at, d));
    };
    struct Case {
        const char* from;
        NavDir d;
        const char* to;
    } cases[] = {
        {"PlayBtn", NavDir::Down, "SettingsBtn"},    // ties by distance go to reading order
        {"SettingsBtn", NavDir::Right, "ShareBtn"},  // along its row, not up to the nearer Play
        {"ShareBtn", NavDir::Up, "PlayBtn"},
        {"SettingsBtn", NavDir::Down, "Link1"},
        {"Link0", NavDir::Right, "Link1"},
        {"Link4", NavDir::Right, "-"},       // the edge: no wrapping round
        {"Link4", NavDir::Up, "ShareBtn"},   // nothing in its column: the nearest above
        {"Link0", NavDir::Left, "ExitBtn"},  // still to the left, if not in its row
        {"Link0", NavDir::Down, "-"},
        {"ExitBtn", NavDir::Up, "-"},
        {"ExitBtn", NavDir::Down, "SettingsBtn"},  // wholly nearer than Link0 in its column
        {"PlayBtn", NavDir::Up, "ExitBtn"},
        {"PlayBtn", NavDir::Left, "SettingsBtn"},  // nearer than Exit, though lower
    };
    for (const Case& c : cases) EXPECT_EQ(go(c.from, c.d), c.to) << c.from << " " << int(c.d);
}

TEST(MenuNav, TheFocusStaysInTheTopLayerAndOpensAnewWhenItChanges) {
    Layout l = main_menu();
    MenuFocus f;
    f.update(l.hits);
    EXPECT_EQ(l.name(f.focused(l.hits)), "ExitBtn");
    f.move(l.hits, NavDir::Right);
    EXPECT_EQ(l.name(f.focused(l.hits)), "SettingsBtn");
    f.move(l.hits, NavDir::Down);
    EXPECT_EQ(l.name(f.focused(l.hits)), "Link1");

    // A panel opens over the screen: the focus moves into it, and only among its buttons.
    Layout p = l;
    int panel = p.add("ExitPanel", UiHit::Kind::Panel, {0, 0, 1280, 720});
    int no = p.button("NoBtn", 770, 400, 200, 70, panel);
    p.button("YesBtn", 310, 400, 200, 70, panel);
    f.update(p.hits);
    EXPECT_EQ(p.name(f.focused(p.hits)), "YesBtn");
    EXPECT_EQ(p.name(f.confirm(p.hits)), "YesBtn");
    f.move(p.hits, NavDir::Right);
    EXPECT_EQ(f.focused(p.hits), no);
    f.move(p.hits, NavDir::Down);  // the screen's buttons below are out of reach
    EXPECT_EQ(f.focused(p.hits), no);
    EXPECT_EQ(f.confirm(p.hits), no);

    // Closed again: the screen opens on its first button, not where the focus was before.
    f.update(l.hits);
    EXPECT_EQ(l.name(f.focused(l.hits)), "ExitBtn");
    // A focused button that goes away hands the focus to the first.
    f.move(l.hits, NavDir::Right);
    ASSERT_EQ(l.name(f.focused(l.hits)), "SettingsBtn");
    Layout gone = l;
    gone.hits[1].pressable = false;  // SettingsBtn, no longer interactable
    f.update(gone.hits);
    EXPECT_EQ(gone.name(f.focused(gone.hits)), "ExitBtn");
}

TEST(MenuNav, TheMouseHidesTheRingAndTheNextKeyOnlyShowsIt) {
    Layout l = main_menu();
    MenuFocus f;
    f.update(l.hits);
    EXPECT_TRUE(f.ring_shown());
    f.hide_ring();
    f.move(l.hits, NavDir::Right);
    EXPECT_TRUE(f.ring_shown());
    EXPECT_EQ(l.name(f.focused(l.hits)), "ExitBtn") << "the first press shows where it stands";
    f.hide_ring();
    EXPECT_EQ(f.confirm(l.hits), -1) << "nor does Enter press what the player cannot see";
    EXPECT_EQ(l.name(f.confirm(l.hits)), "ExitBtn");
}

TEST(MenuNav, DrivingControlsTakeTheArrowsAndTheFocusGoes) {
    Layout l;
    l.button("PauseBtn", 1180, 20, 80, 80);
    int gas = l.add("Gas", UiHit::Kind::Control, {1100, 500, 120, 180});
    MenuFocus f;
    f.update(l.hits);
    EXPECT_TRUE(driving(l.hits));
    EXPECT_EQ(f.focused(l.hits), -1);
    // Covered by the pause panel, the controls no longer drive.
    int panel = l.add("PausePanel", UiHit::Kind::Panel, {0, 0, 1280, 720});
    l.button("ResumeBtn", 490, 300, 300, 70, panel);
    EXPECT_FALSE(driving(l.hits));
    f.update(l.hits);
    EXPECT_EQ(l.name(f.focused(l.hits)), "ResumeBtn");
    (void)gas;
}

// Start pauses and resumes; losing the focus pauses only with no panel open.
TEST(MenuNav, StartAndTheFocusLossFindThePauseWhereAPlayerCouldPressIt) {
    Layout playing;
    playing.button("PauseBtn", 1180, 20, 80, 80);
    EXPECT_EQ(playing.name(start_button(playing.hits)), "PauseBtn");
    EXPECT_EQ(playing.name(focus_pause_button(playing.hits)), "PauseBtn");

    Layout paused = playing;
    int panel = paused.add("PausePanel", UiHit::Kind::Panel, {0, 0, 1280, 720});
    paused.button("ResumeBtn", 490, 300, 300, 70, panel);
    EXPECT_EQ(paused.name(start_button(paused.hits)), "ResumeBtn");
    EXPECT_EQ(focus_pause_button(paused.hits), -1);

    Layout complete = playing;
    panel = complete.add("CompletePanel", UiHit::Kind::Panel, {0, 0, 1280, 720});
    complete.button("NextBtn", 490, 300, 300, 70, panel);
    EXPECT_EQ(start_button(complete.hits), -1);
    EXPECT_EQ(focus_pause_button(complete.hits), -1);

    Layout intro;  // the controls, pause included, hidden: only the skip button shows
    intro.button("SkipBtn", 1100, 600);
    EXPECT_EQ(start_button(intro.hits), -1);
    EXPECT_EQ(focus_pause_button(intro.hits), -1);

    Layout disabled;
    disabled.add("PauseBtn", UiHit::Kind::Button, {1180, 20, 80, 80}, -1, /*pressable=*/false);
    EXPECT_EQ(focus_pause_button(disabled.hits), -1);
}

}  // namespace
}  // namespace slog
