// Destruction and scene loads in every order within one between-frame slot and within a frame.
// A wrong order frees a scene while the destroy queue still points into it: the sanitizer
// build reports it as a heap use after free, the plain build may run on by luck.
#include <functional>

#include "fixture.h"
#include "platform/engine/scene_file.h"

namespace slog::test {
namespace {

const char* kScene = R"({"name": "A", "objects": [
  {"name": "P", "components": [{"type": "Probe"}]},
  {"name": "Zone", "components": [{"type": "BoxZone"}], "children": [{"name": "Inner"}]},
  {"name": "Keep", "components": [{"type": "Probe"}]}]})";

struct Order {
    const char* name;
    std::function<void(Runtime&)> act;
};

TEST(DestroyAndLoad, EveryOrderFreesEachObjectOnce) {
    SceneDir dir(Files{{"A", kScene}});
    auto zone = [](Runtime& rt) -> Object& { return *rt.find("Zone"); };
    const Order orders[] = {
        {"destroy, then load",
         [&](Runtime& rt) {
             rt.destroy(zone(rt));
             rt.load_scene("A");
         }},
        {"load, then destroy",
         [&](Runtime& rt) {
             rt.load_scene("A");
             rt.destroy(zone(rt));
         }},
        {"child, then parent, then load",
         [&](Runtime& rt) {
             rt.destroy(*rt.find("Zone/Inner"));
             rt.destroy(zone(rt));
             rt.load_scene("A");
         }},
        {"destroy, then a scene made active at once",
         [&](Runtime& rt) {
             rt.destroy(zone(rt));
             rt.activate_scene(load_scene_file(rt, dir.dir / "A.json", 0));
         }},
        {"destroy, load, and a survivor destroyed too",
         [&](Runtime& rt) {
             Object& keep = *rt.find("Keep");
             rt.dont_destroy_on_load(keep);
             rt.destroy(zone(rt));
             rt.load_scene("A");
             rt.destroy(keep);
         }},
        {"a destroyed object kept across loads stays destroyed",
         [&](Runtime& rt) {
             Object& keep = *rt.find("Keep");
             rt.destroy(keep);
             rt.dont_destroy_on_load(keep);
             rt.load_scene("A");
         }},
        {"two loads after a destroy",
         [&](Runtime& rt) {
             rt.destroy(zone(rt));
             rt.load_scene("A");
             rt.load_scene(0);
         }},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.name);
        World w(dir.dir);
        w.rt->load_scene("A");
        w.frames(1);
        auto old_zone = w.rt->find("Zone")->life();
        o.act(*w.rt);
        w.frames(3);
        ASSERT_NE(w.rt->active_scene(), nullptr);
        EXPECT_FALSE(old_zone->alive);
        EXPECT_NE(w.rt->find("Zone"), nullptr);  // the fresh scene's own
        EXPECT_TRUE(w.rt->find("Zone")->life()->alive);
        EXPECT_TRUE(w.rt->survivors().roots().empty() ||
                    !w.rt->survivors().roots()[0]->destroyed());
        EXPECT_FALSE(w.trace.has(" error "));
    }
}

// The same inside a frame: a behaviour's callback destroys and loads, as a zone handler does.
class DestroyThenLoad : public Cloneable<DestroyThenLoad, Behaviour> {
  public:
    static void describe(ClassBuilder<DestroyThenLoad>& b) { b.op("Go", &DestroyThenLoad::Go); }
    void Go() {
        runtime().destroy(object());
        runtime().load_scene(0);
    }
    void update() override {
        if (armed) Go();
    }
    bool armed = false;
};

TEST(DestroyAndLoad, ACallbackThatDestroysItselfAndLoadsRunsToTheEndOfTheFrame) {
    SceneDir dir(Files{{"A", kScene}});
    World w(dir.dir);
    w.rt->load_scene("A");
    w.frames(1);
    Object& self = w.add("Self");
    auto& d = static_cast<DestroyThenLoad&>(self.add(std::make_unique<DestroyThenLoad>(), nullptr));
    w.live(self);
    d.armed = true;
    w.frames(2);
    EXPECT_EQ(w.rt->find("Self"), nullptr);
    EXPECT_EQ(w.rt->active_scene()->name(), "A");
    EXPECT_EQ(w.trace.grep("scene A").size(), 2u);
}

}  // namespace
}  // namespace slog::test
