// Every screen of the game, in every state a player can reach from it in one press, and with
// each of its hidden panels (pause, complete, ...) shown: no pressable button or control, no text
// and no HUD readout is covered by another visible UI element or an ads SDK banner or cut off by
// the window, at landscape, 4:3, portrait and ultra-wide sizes. The scenes come from the build
// order, so screens added later are checked too.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include "game_fixture.h"
#include "host/runner.h"
#include "host/setup.h"
#include "host/window/scene_view.h"
#include "host/window/ui_input.h"
#include "platform/engine/components.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/value.h"

namespace slog {
namespace {

namespace fs = std::filesystem;

constexpr int kSizes[][2] = {{1280, 720}, {800, 600}, {600, 900}, {2560, 1080}};

// An object's path inside its scene (Object::path() starts with "Scene:").
std::string local(const Object& o) {
    std::string p = o.path();
    auto colon = p.find(':');
    return colon == std::string::npos ? p : p.substr(colon + 1);
}

std::string box(const gfx::PixelRect& r) {
    auto i = [](float v) { return std::to_string(static_cast<int>(v)); };
    return "(" + i(r.x) + ", " + i(r.y) + ", " + i(r.w) + "x" + i(r.h) + ")";
}

class ScreenLayout : public test::GameFixture {
  protected:
    void SetUp() override { start("screen-layout"); }
    void play(const std::string& script) { GameFixture::play(script, "layout.txt"); }

    // Every size: nothing covered. `state` names what was done, for the message.
    void check(const std::string& state) {
        for (auto [w, h] : kSizes) {
            view_.build(rt(), w, h);
            for (const UiCover& c : view_.covered_items()) {
                std::string by = c.by   ? "covered by " + c.by->path() + " " + box(c.other)
                                 : c.ad ? "covered by the ads SDK's " + *c.ad + " " + box(c.other)
                                        : "outside the window";
                ADD_FAILURE() << state << " at " << w << "x" << h << ": " << c.item->path() << " "
                              << box(c.rect) << " " << by;
            }
        }
        ++checked_;
    }

    // The pressable buttons a click reaches now, by path.
    std::vector<std::string> buttons() {
        view_.build(rt(), 1280, 720);
        std::vector<std::string> out;
        auto hits = view_.hits();
        for (std::size_t i = 0; i < hits.size(); ++i)
            // Ad overlays' own buttons belong to the SDK, not to a scene object.
            if (hits[i].kind == UiHit::Kind::Button && hits[i].object && hits[i].pressable &&
                reachable(hits, i))
                out.push_back(local(*hits[i].object));
        return out;
    }

    // Hidden UI objects of the active scene that hold a button: the panels it can show.
    std::vector<std::string> hidden_panels() {
        std::vector<std::string> out;
        Scene* s = rt().active_scene();
        if (!s) return out;
        std::function<bool(Object&)> has_button = [&](Object& o) {
            if (o.get<Button>()) return true;
            for (Object* c : o.children())
                if (has_button(*c)) return true;
            return false;
        };
        // A panel as the scene view sees one: a coloured rectangle, at least half opaque, with
        // no picture, that is not itself a button (a skip button shows in its own state).
        auto is_panel = [](Object& o) {
            const Value* ui = o.visual().find("ui");
            if (!ui || !ui->is_object() || ui->find("image") || o.get<Button>()) return false;
            const Value* c = ui->find("color");
            return c && c->is_string() && parse_color(c->as_string(), {0, 0, 0, 0}).a >= 0.5f;
        };
        for (auto& o : s->objects())
            if (!o->destroyed() && !o->active() && is_panel(*o) && has_button(*o) &&
                (!o->parent() || o->parent()->active()))
                out.push_back(local(*o));
        return out;
    }

    // The screen as it starts, each one-press state from there, each hidden panel shown.
    void explore(const std::string& start_script, const std::string& scene) {
        // A full-screen ad covers every control by design; banners stay, they must cover none.
        // Each state starts from a fresh launch: what an earlier one left on screen (a banner a
        // panel showed) is not carried into a scene that the player reaches another way.
        const std::string start = "relaunch\nsdk fill interstitial fail\n" + start_script;
        play(start);
        check(scene + " as it starts");
        for (const std::string& path : hidden_panels()) {
            play(start);
            Object* o = rt().find(path);
            ASSERT_NE(o, nullptr) << path;
            o->set_active(true);
            check(scene + " with " + path + " shown");
        }
        // Presses in a row from the start, two deep (pause, then resume, leaves the ad strip).
        std::function<void(const std::vector<std::string>&, int)> walk =
            [&](const std::vector<std::string>& pressed, int depth) {
                play(start);
                std::string state = scene;
                for (const std::string& path : pressed) {
                    if (!press(path)) return;
                    if (!rt().active_scene() || rt().active_scene()->name() != scene) return;
                    state += " after pressing " + path;
                }
                if (!pressed.empty()) check(state);
                if (depth == 0) return;
                for (const std::string& next : buttons()) {
                    auto more = pressed;
                    more.push_back(next);
                    walk(more, depth - 1);
                }
            };
        walk({}, 2);
    }

    bool press(const std::string& path) {
        Object* o = rt().find(path);
        if (!o || !o->get<Button>() || !o->get<Button>()->can_press()) return false;
        o->get<Button>()->press();
        play("wait 0.5\n");
        return true;
    }

    SceneView view_;
    int checked_ = 0;
};

// One screen as a player reaches it: the scene, and the script that brings it up.
struct Screen {
    std::string scene, start, what;
};
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.scene << " (" << s.what << ")";
}

// Every scene of the build order, some in several states: a new scene is checked as it starts.
// Read as the tests are listed, before any runs: a build order that cannot be read is one
// failing case, not a test binary that cannot list its tests.
std::vector<Screen> screens() {
    std::vector<Screen> out;
    std::vector<std::string> order;
    try {
        order = read_build_order(std::filesystem::path(SLOG_ASSETS) / "scenes");
    } catch (const std::exception& e) {
        return {{"", "", e.what()}};
    }
    for (const std::string& scene : order) {
        if (scene == "SampleScene") {
            // A level whose controls show from the start, and level 0 with its intro.
            out.push_back({scene, "select mission 4\nload SampleScene\nwait 3\n", "Level4"});
            out.push_back({scene, "select mission 0\nload SampleScene\nwait 16\n", "Level0Intro"});
            // Level 4 started again from its restart zone: the notice over the loading overlay,
            // then over the controls.
            const std::string restarted =
                "select mission 3\nload SampleScene\nwait 3\nzone enter "
                "Levels/Level3/Zones/restart\n";
            out.push_back({scene, restarted + "wait 0.5\n", "RestartedLoading"});
            out.push_back({scene, restarted + "wait 2.5\n", "Restarted"});
        } else if (scene == "TrailerMission") {
            // Level 0 in its intro, and a level whose rig sets off at once.
            out.push_back({scene, "load " + scene + "\nwait 2.5\n", "Level0Intro"});
            out.push_back({scene, "select mission 3\nload " + scene + "\nwait 3\n", "Level3"});
        } else {
            // Long enough for the screen's banners to load and show: they must cover nothing.
            out.push_back({scene, "load " + scene + "\nwait 2.5\n", "Start"});
        }
    }
    return out;
}

class ScreenLayoutOf : public ScreenLayout, public ::testing::WithParamInterface<Screen> {};

TEST_P(ScreenLayoutOf, NothingToPressOrReadIsCovered) {
    const Screen& s = GetParam();
    ASSERT_FALSE(s.scene.empty()) << s.what;
    explore(s.start, s.scene);
    EXPECT_GE(checked_, 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayoutOf, ::testing::ValuesIn(screens()),
                         [](const ::testing::TestParamInfo<Screen>& i) {
                             std::string name;
                             for (char c : i.param.scene + "_" + i.param.what)
                                 if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
                                     name += c;
                             return name;
                         });

}  // namespace
}  // namespace slog
