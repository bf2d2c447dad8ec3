#include "platform/engine/scene_file.h"

#include "fixture.h"

namespace slog::test {
namespace {

const char* kSceneA = R"({"name": "A", "objects": [
  {"name": "P", "components": [{"type": "Probe", "fields": {"items": ["Box", null]}}]},
  {"name": "Keep", "components": [{"type": "Probe"}]},
  {"name": "Box", "active": false, "position": [1, 2, 3]}]})";
const char* kSceneB =
    R"({"name": "B", "objects": [{"name": "Q", "components": [{"type": "Probe"}]}]})";

TEST(Scenes, LoadRequestedMidOperationAppliesAfterTheFrame) {
    SceneDir dir(Files{{"A", kSceneA}, {"B", kSceneB}});
    World w(dir.dir);
    w.rt->load_scene(0);
    w.frames(1);
    ASSERT_EQ(w.rt->active_scene()->name(), "A");
    auto* p = w.rt->find("P")->get<Probe>();
    EXPECT_EQ(p->log, (std::vector<std::string>{"awake", "enable", "start"}));
    call_by_name(*p, "LoadNext");
    EXPECT_EQ(p->log.back(), "after load");  // the rest of the operation ran
    EXPECT_EQ(w.rt->active_scene()->name(), "A");
    auto life = w.rt->find("P")->life();
    w.frames(1);
    EXPECT_EQ(w.rt->active_scene()->name(), "B");
    EXPECT_EQ(w.rt->active_scene_index(), 1);
    EXPECT_FALSE(life->alive);
    EXPECT_EQ(w.trace.grep("scene"), (std::vector<std::string>{"scene A 0", "scene B 1"}));
}

TEST(Scenes, SurvivorsKeepTheirStateAcrossLoads) {
    SceneDir dir(Files{{"A", kSceneA}, {"B", kSceneB}});
    World w(dir.dir);
    w.rt->load_scene("A");
    w.frames(1);
    Object* keep = w.rt->find("Keep");
    auto* kp = keep->get<Probe>();
    kp->count = 5;
    kp->start_sequence("Tick");
    w.rt->dont_destroy_on_load(*keep);
    w.rt->load_scene("B");
    w.rt->run_for(1.5);
    w.rt->load_scene("A");
    w.frames(1);
    EXPECT_FALSE(keep->destroyed());
    EXPECT_EQ(kp->count, 5);
    EXPECT_EQ(keep->path(), "DontDestroyOnLoad:Keep");
    EXPECT_NE(std::find(kp->log.begin(), kp->log.end(), "tick 1016"), kp->log.end());
    EXPECT_EQ(w.rt->find_component("Probe")->object().name(), "P");  // active scene first
}

TEST(Scenes, FieldsBindByPathAndNullStaysUnset) {
    SceneDir dir(Files{{"A", kSceneA}});
    World w(dir.dir);
    w.rt->load_scene(0);
    w.frames(1);
    auto* p = w.rt->find("P")->get<Probe>();
    ASSERT_EQ(p->items.size(), 2u);
    EXPECT_EQ(&p->items[0], w.rt->find("Box"));
    EXPECT_NEAR(p->items[0].position().z, 3, 1e-6);
    EXPECT_FALSE(p->items.present(1));
    try {
        p->items[1];
        FAIL();
    } catch (const SceneError& e) {
        EXPECT_STREQ(e.what(), "Probe.items[1] is not set");
    }
}

TEST(Scenes, UnknownSceneIsAnErrorAndTheOldSceneStays) {
    SceneDir dir(Files{{"A", kSceneA}});
    World w(dir.dir);
    w.rt->load_scene("A");
    w.frames(1);
    w.rt->load_scene("Nowhere");
    w.frames(1);
    EXPECT_EQ(w.rt->active_scene()->name(), "A");
    EXPECT_TRUE(w.trace.has("error Scene 'Nowhere' couldn't be loaded"));
}

struct BadCase {
    const char* json;
    const char* message;  // part of the problem text
};

TEST(SceneFiles, ProblemsNameTheFileTheObjectAndTheField) {
    const BadCase cases[] = {
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Probe",
            "fields": {"other": "Missing"}}]}]})",
         "A.json: object 'P': field Probe.other: no object 'Missing'"},
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Probe",
            "fields": {"count": "three"}}]}]})",
         "object 'P': field Probe.count: expected a number, found string"},
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Probe",
            "fields": {"nope": 1}}]}]})",
         "field Probe.nope: Probe has no such field"},
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Nope"}]}]})",
         "object 'P': unknown component type 'Nope'"},
        {R"({"name": "A", "objects": [{"name": "Root", "children": [{"name": "C",
            "visual": {"shape": "blob"}}]}]})",
         "object 'Root/C': visual: unknown or missing \"shape\""},
        {R"({"name": "A", "objects": [{"name": "B", "components": [{"type": "Button",
            "fields": {"onClick": [{"target": "B", "call": "Probe.Hit"}]}}]}]})",
         "'B' has no component Probe"},
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Probe"}, {"type": "Button",
            "fields": {"onClick": [{"target": "P", "call": "Probe.Hit", "arg": 2}]}}]}]})",
         "Probe.Hit takes no argument"},
        {R"({"name": "A", "objects": [{"name": "P"}]],})", "A.json:1: malformed JSON"},
        {R"({"name": "Other", "objects": []})", "scene is named \"Other\" but its file is"},
    };
    for (auto& c : cases) {
        SceneDir dir(Files{{"A", c.json}});
        auto problems = check_scene_file(registry(), dir.dir / "A.json");
        ASSERT_FALSE(problems.empty()) << c.message;
        bool found = false;
        for (auto& p : problems) found = found || p.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << "wanted: " << c.message << "\nfirst: " << problems[0];
        // Loading the same file fails with the same words.
        World w(dir.dir);
        w.rt->load_scene(0);
        w.frames(1);
        EXPECT_EQ(w.rt->active_scene(), nullptr);
        EXPECT_EQ(w.trace.grep("error").size(), 1u) << c.message;
    }
}

TEST(SceneFiles, CheckListsEveryProblemNotOnlyTheFirst) {
    SceneDir dir(Files{{"A", R"({"name": "A", "objects": [
        {"name": "P", "components": [{"type": "Probe", "fields": {"other": "X", "count": 1.5}}]},
        {"name": "Q", "colour": "red"}]})"}});
    auto problems = check_scene_file(registry(), dir.dir / "A.json");
    EXPECT_EQ(problems.size(), 3u);
}

}  // namespace
}  // namespace slog::test
