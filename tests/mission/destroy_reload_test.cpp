// Zones that destroy themselves ("SpeedDown", "Day", "Night") and a reload in the same
// between-frame slot, as a script or the window's input makes them: every order. Run under the
// sanitizers, a freed scene still named by the destroy queue is a heap use after free.
#include <functional>

#include "fixture.h"

namespace slog::test {
namespace {

TEST(DestroyAndReload, ASelfDestroyingZoneThenAReloadInTheSameSlot) {
    struct Reload {
        const char* name;
        std::function<void(Game&)> go;
    };
    const Reload reloads[] = {
        {"restart zone", [](Game& g) { g.enter(g.zone("restart")); }},
        {"Restart button", [](Game& g) { g.gp().Restart(); }},
        {"scene load", [](Game& g) { g.rt->load_scene("SampleScene"); }},
        {"load of another scene", [](Game& g) { g.rt->load_scene("MainMenu"); }},
    };
    for (const char* tag : {"SpeedDown", "Day", "Night"}) {
        for (const Reload& r : reloads) {
            for (bool reload_first : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << tag << " + " << r.name << (reload_first ? ", reload first" : ""));
                Game g;
                g.play(tag == std::string("SpeedDown") ? 0 : 6);
                g.until(1);
                Object& z = g.zone(tag);
                auto life = z.life();
                if (reload_first) r.go(g);
                g.enter(z);
                EXPECT_FALSE(life->alive);  // the handler destroyed it
                if (!reload_first) r.go(g);
                g.rt->step(16667);
                g.rt->step(16667);
                ASSERT_NE(g.rt->active_scene(), nullptr);
                EXPECT_EQ(g.trace.count("scene "), 2);
                EXPECT_EQ(g.errors(), 0) << g.trace.grep(" error ")[0];
            }
        }
    }
}

}  // namespace
}  // namespace slog::test
