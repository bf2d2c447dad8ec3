/*
 * Checks how scene files turn into live objects and how their mistakes are reported. A test writes
 * JSON text into a directory through SceneDir and then goes one or both of two ways. Either a
 * World opened on that directory gets a load_scene request, which takes effect only when a frame
 * runs, or check_scene_file reads the file without a World and returns its problems as a list of
 * texts. Several tests run both on the same document, or compare the loader's bindings with the
 * scene's own lookups, so that the two ways can't drift apart.
 */
#include "platform/engine/scene_file.h"

#include "fixture.h"

namespace slog::test {
namespace {

// The first item names Box, which comes later in the file, and the second is null: the binding
// test depends on both. Keep is the object that another test carries from scene to scene.
const char* kSceneA = R"({"name": "A", "objects": [
  {"name": "P", "components": [{"type": "Probe", "fields": {"items": ["Box", null]}}]},
  {"name": "Keep", "components": [{"type": "Probe"}]},
  {"name": "Box", "active": false, "position": [1, 2, 3]}]})";
// B has no Keep of its own, so after a switch to it a living Keep can only be the one carried
// over.
const char* kSceneB =
    R"({"name": "B", "objects": [{"name": "Q", "components": [{"type": "Probe"}]}]})";

TEST(Scenes, LoadRequestedMidOperationAppliesAfterTheFrame) {
    SceneDir dir(Files{{"A", kSceneA}, {"B", kSceneB}});
    World w(dir.dir);
    // The request alone changes nothing; the frame that follows builds the scene and starts its
    // objects.
    w.rt->load_scene(0);
    w.frames(1);
    ASSERT_EQ(w.rt->active_scene()->name(), "A");
    auto* p = w.rt->find("P")->get<Probe>();
    EXPECT_EQ(p->log, (std::vector<std::string>{"awake", "enable", "start"}));
    // The method asks for the next scene halfway through its work. The line it logs afterwards
    // shows that the request returned normally, and scene A stays active until a frame has run.
    call_by_name(*p, "LoadNext");
    EXPECT_EQ(p->log.back(), "after load");  // the rest of the operation ran
    EXPECT_EQ(w.rt->active_scene()->name(), "A");
    // Taken before the switch because P and its probe go away with scene A. After the next frame
    // neither may be touched, but this handle can still tell that the object is dead.
    auto life = w.rt->find("P")->life();
    w.frames(1);
    EXPECT_EQ(w.rt->active_scene()->name(), "B");
    EXPECT_EQ(w.rt->active_scene_index(), 1);
    EXPECT_FALSE(life->alive);
    // The earlier requests leave no lines of their own: there is one line for each scene that
    // became active, with its name and index.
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
    // The sequence starts in scene A, and its later tick is looked for after B has replaced A, so
    // running sequences have to survive as well as fields.
    kp->start_sequence("Tick");
    // Has to be in force before the frame that applies the load of B; otherwise Keep would end
    // with its scene, as P does in the test above.
    w.rt->dont_destroy_on_load(*keep);
    w.rt->load_scene("B");
    w.rt->run_for(1.5);
    // Loading A again builds a second Keep from the file. The pointer still means the survivor,
    // which the count of 5 and its path tell apart from the new one.
    w.rt->load_scene("A");
    w.frames(1);
    EXPECT_FALSE(keep->destroyed());
    EXPECT_EQ(kp->count, 5);
    EXPECT_EQ(keep->path(), "DontDestroyOnLoad:Keep");
    EXPECT_NE(std::find(kp->log.begin(), kp->log.end(), "tick 1016"), kp->log.end());
    // Three probes are alive here: the survivor's and those of the new P and the new Keep. The
    // older survivor must not win.
    EXPECT_EQ(w.rt->find_component("Probe")->object().name(), "P");  // active scene first
}

TEST(Scenes, FieldsBindByPathAndNullStaysUnset) {
    SceneDir dir(Files{{"A", kSceneA}});
    World w(dir.dir);
    w.rt->load_scene(0);
    w.frames(1);
    auto* p = w.rt->find("P")->get<Probe>();
    // The null keeps its slot, so the list has two entries and later indexes would not shift.
    ASSERT_EQ(p->items.size(), 2u);
    EXPECT_EQ(&p->items[0], w.rt->find("Box"));
    EXPECT_NEAR(p->items[0].position().z, 3, 1e-6);
    EXPECT_FALSE(p->items.present(1));
    try {
        // Index 1 is within the list but unset, which gives a different message from an index past
        // the end or a destroyed object.
        p->items[1];
        FAIL();
    } catch (const SceneError& e) {
        EXPECT_STREQ(e.what(), "Probe.items[1] is not set");
    }
}

// An object's visual data is a part of its scene's document, which the load frees: the part
// holds what it needs.
TEST(Scenes, AVisualsDataOutlivesItsDocument) {
    SceneDir dir(Files{{"A", R"({"name": "A", "objects": [
        {"name": "Rock", "visual": {"shape": "rock", "color": "#a0a0a0", "size": [1, 2, 3]},
         "ui": {"text_color": "#ffffffff"}},
        {"name": "Filler", "visual": {"shape": "box", "size": [4, 4, 4]}}]})"}});
    World w(dir.dir);
    w.rt->load_scene(0);
    w.frames(1);
    // The returned value holds the object's "visual" and "ui" parts, each under its own key. It is
    // read after the load has finished, so strings and arrays that still pointed into the document
    // would show up here.
    const Value& v = w.rt->find("Rock")->visual();
    ASSERT_TRUE(v.find("visual"));
    EXPECT_EQ(v.find("visual")->find("shape")->as_string(), "rock");
    EXPECT_EQ(v.find("visual")->find("color")->as_string(), "#a0a0a0");
    EXPECT_EQ(v.find("visual")->find("size")->as_array()[2].as_number(), 3);
    EXPECT_EQ(v.find("ui")->find("text_color")->as_string(), "#ffffffff");
}

// Of siblings of one name the first counts, at every step of a path, even where a later one
// would have the rest of it; templates are found only with '@'.
TEST(Scenes, PathsTakeTheFirstSiblingOfANameAtEachStep) {
    // Each trap has its own shape: only the second A has a B, only the second D has an E, and T is
    // both a childless object and a template with a child U. So A/B, C/D/E and T/U look reachable
    // but must not be found.
    const std::string objects = R"(
      {"name": "A"},
      {"name": "A", "children": [{"name": "B"}]},
      {"name": "C", "children": [{"name": "D"}, {"name": "D", "children": [{"name": "E"}]}]},
      {"name": "T"})";
    const std::string templates = R"("templates": [{"name": "T", "children": [{"name": "U"}]}])";
    // Wraps a ready list of quoted paths into a whole scene, as the items of the one Probe on P.
    auto scene = [&](const std::string& items) {
        return R"({"name": "A", )" + templates + R"(, "objects": [)" + objects +
               R"(, {"name": "P", "components": [{"type": "Probe", "fields": {"items": [)" + items +
               "]}}]}]}";
    };
    // The order matters: entry i here is compared with items[i] of the probe, and the checks on 0,
    // 2, 3 and 4 below count on it.
    const char* found[] = {"A", "C", "C/D", "T", "@T", "@T/U"};
    std::string items;
    for (const char* p : found) items += std::string(items.empty() ? "" : ", ") + '"' + p + '"';
    SceneDir dir(Files{{"A", scene(items)}});
    World w(dir.dir);
    w.rt->load_scene(0);
    w.frames(1);
    Scene* s = w.rt->active_scene();
    ASSERT_NE(s, nullptr);
    auto* p = w.rt->find("P")->get<Probe>();
    ASSERT_EQ(p->items.size(), std::size(found));
    for (std::size_t i = 0; i < std::size(found); ++i) {
        std::string_view path = found[i];
        // The expected object comes from the scene's own lookup, so file binding and lookup at run
        // time have to agree. The '@' belongs to the file's notation only, so it is cut off for
        // find_template.
        Object* want = path[0] == '@' ? s->find_template(path.substr(1)) : s->find(path);
        ASSERT_NE(want, nullptr) << path;
        EXPECT_EQ(&p->items[i], want) << path;
    }
    // Agreement alone would not show a mistake shared by both lookups, so these lines pin down
    // which object was meant.
    EXPECT_TRUE(p->items[0].children().empty());  // the first A
    EXPECT_TRUE(p->items[2].children().empty());  // the first D
    EXPECT_NE(&p->items[3], &p->items[4]);        // the object T is not the template T

    // Beside the three traps: A is no template, U is a template only below T, and misplaced
    // slashes or a bare '@' must not be quietly forgiven.
    for (const char* missing : {"A/B", "C/D/E", "T/U", "@A", "@U", "C/", "C//D", "/A", "", "@"}) {
        SceneDir bad(Files{{"A", scene(std::string("\"") + missing + "\"")}});
        auto problems = check_scene_file(registry(), bad.dir / "A.json");
        std::string want = std::string("field Probe.items: [0]: no object '") + missing + "'";
        bool named = false;
        // The scene also has siblings of one name, which the check reports too, so the wanted text
        // may stand anywhere in the list.
        for (auto& q : problems) named = named || q.find(want) != std::string::npos;
        EXPECT_TRUE(named) << want;
    }
}

// A first root of many children: a scene that large binds what it can as it is built.
std::string many_objects() {
    // Gives one root, Many, with children F0 to F4999. The text ends in a comma and a space, so
    // another object has to follow it or the JSON is malformed.
    std::string s = R"({"name": "Many", "children": [)";
    for (int i = 0; i < 5000; ++i)
        s += (i ? ", " : "") + (R"({"name": "F)" + std::to_string(i)) + "\"}";
    return s + "]}, ";
}

// The same rule for references bound from deep inside the scene, where the loader starts a
// walk at the referring object's own ancestors: from under a second sibling of a name, from a
// long list of siblings, from a template and from a root whose name starts with '@'; a path
// to an object later in the file binds too. In a small scene and in a large one.
TEST(Scenes, PathsFromInsideTheTreeTakeTheFirstSiblingOfANameToo) {
    // One place to refer from: the object that carries the Probe, the paths that must bind from
    // there and the paths that must be reported.
    struct From {
        const char* origin;
        std::vector<const char*> found, missing;
    };
    // In the first row K sits under the second G. "G/H" must still give the H of the first G,
    // though K's own parent is also called G/H, and "G/H/K" is missing although it spells out K
    // itself, because the first H has no children.
    const From froms[] = {
        {"G/H/K", {"G/H", "G", "Late", "L/N3/Y"}, {"G/H/K", "G/H/K/"}},  // under the second G
        {"L/N3/Z", {"L/N3", "L/N3/Y", "L/N10"}, {"L/N3/Z"}},             // under the second N3
        {"L/N3/Y", {"L/N3/Y", "L/N3", "L", "L/N10", "Late"}, {"L/N3/Y/Q", "L/N3/", "L/N3//Y"}},
        {"@T/U", {"@T/U", "@T", "@T/U/V"}, {"@T/V", "T/U"}},
        {"@T", {"@T/U", "@T/U/V"}, {"@T/W"}},  // the root named "@T": '@' still names a template
    };
    // Captured by reference below, so the scene text picks up whatever it holds at the time of the
    // call.
    std::string first;  // the objects before the rest
    auto scene = [&](const char* origin, const std::string& items) {
        // Gives the Probe's text for the chosen origin and nothing for the other places, so a
        // document has just one Probe. The path is only a label compared as text: "G/H/K" marks
        // the K under the second G, which no lookup by that path would reach.
        auto at = [&](const char* path) {
            if (std::string_view(path) != origin) return std::string();
            return R"(, "components": [{"type": "Probe", "fields": {"items": [)" + items + "]}}]";
        };
        std::string list = R"({"name": "L", "children": [)";
        // L gets N0 to N10, with Y under N3. The second N3, holding Z, is added after the loop as
        // the last child, so a walk that starts near Z and takes its own parent for L/N3 would
        // find the wrong one.
        for (int i = 0; i <= 10; ++i) {
            list += R"({"name": "N)" + std::to_string(i) + '"';
            if (i == 3) list += R"(, "children": [{"name": "Y")" + at("L/N3/Y") + "}]";
            list += "}, ";
        }
        list += R"({"name": "N3", "children": [{"name": "Z")" + at("L/N3/Z") + "}]}]}";
        return R"({"name": "A", "templates": [{"name": "T", "children": [{"name": "U")" +
               at("@T/U") + R"(, "children": [{"name": "V"}]}]}], "objects": [)" + first + list +
               R"(, {"name": "G", "children": [{"name": "H"}]},
               {"name": "G", "children": [{"name": "H", "children": [{"name": "K")" +
               at("G/H/K") + R"(}]}]},
               {"name": "@T", "children": [{"name": "U", "children": [{"name": "W"}]}])" +
               at("@T") + R"(},
               {"name": "Late"}]})";
    };
    auto quoted = [](const std::vector<const char*>& paths) {
        std::string s;
        for (const char* p : paths) s += std::string(s.empty() ? "" : ", ") + '"' + p + '"';
        return s;
    };
    // Everything runs twice, without and with the 5000 objects in front, because a large scene may
    // bind references while it is still being built.
    for (const std::string& before : {std::string(), many_objects()})
        for (const From& f : froms) {
            // Must be set before scene() is called, here and for the missing paths further down.
            first = before;
            SceneDir dir(Files{{"A", scene(f.origin, quoted(f.found))}});
            World w(dir.dir);
            w.rt->load_scene(0);
            w.frames(1);
            Scene* s = w.rt->active_scene();
            ASSERT_NE(s, nullptr) << f.origin;
            // The scene's one probe; a template's is not among the scene's components.
            Component* c = std::string_view(f.origin) == "@T/U"
                               ? s->find_template("T/U")->get<Probe>()
                               : w.rt->find_component("Probe");
            ASSERT_NE(c, nullptr) << f.origin;
            auto* p = static_cast<Probe*>(c);
            ASSERT_EQ(p->items.size(), f.found.size()) << f.origin;
            for (std::size_t i = 0; i < f.found.size(); ++i) {
                std::string_view path = f.found[i];
                // The scene's own lookup has no referring object to start from, so it gives the
                // plain answer that the loader's shorter walk has to match.
                Object* want = path[0] == '@' ? s->find_template(path.substr(1)) : s->find(path);
                ASSERT_NE(want, nullptr) << path;
                EXPECT_EQ(&p->items[i], want) << f.origin << " -> " << path;
            }
            // A document for each missing path keeps it the only item, which is why the wanted
            // text names index 0 every time.
            for (const char* missing : f.missing) {
                SceneDir bad(Files{{"A", scene(f.origin, quoted({missing}))}});
                auto problems = check_scene_file(registry(), bad.dir / "A.json");
                std::string want =
                    std::string("field Probe.items: [0]: no object '") + missing + "'";
                bool named = false;
                for (auto& q : problems) named = named || q.find(want) != std::string::npos;
                EXPECT_TRUE(named) << f.origin << " -> " << want;
            }
        }
}

// References bind after the objects are built, as far as any problem shows: a problem of a
// field comes after every problem of building, though its object comes first in the file.
TEST(SceneFiles, FieldProblemsComeAfterTheBuildsProblems) {
    // P's bad reference stands before R's unknown key, and the 5000 objects in front bring the
    // scene to the size where binding starts during the build. That is where the two problems
    // could change places.
    SceneDir dir(Files{{"A", R"({"name": "A", "objects": [)" + many_objects() + R"(
        {"name": "P", "components": [{"type": "Probe", "fields": {"other": "Missing"}}]},
        {"name": "Q", "components": [{"type": "Probe", "fields": {"other": "P"}}]},
        {"name": "R", "colour": "red"}]})"}});
    // The whole list is compared, so it also shows that Q's valid reference to P adds no problem.
    EXPECT_EQ(check_scene_file(registry(), dir.dir / "A.json"),
              (std::vector<std::string>{
                  (dir.dir / "A.json").string() + ": object 'R': unknown key \"colour\"",
                  (dir.dir / "A.json").string() +
                      ": object 'P': field Probe.other: no object 'Missing'"}));
    World w(dir.dir);
    w.rt->load_scene(0);
    w.frames(1);
    EXPECT_EQ(w.rt->active_scene(), nullptr);
    auto errors = w.trace.grep("error");
    // A load reports a single problem, so the order decides which one: it must be R's unknown key
    // and not P's missing reference.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("unknown key \"colour\""), std::string::npos) << errors[0];
}

TEST(Scenes, UnknownSceneIsAnErrorAndTheOldSceneStays) {
    SceneDir dir(Files{{"A", kSceneA}});
    World w(dir.dir);
    w.rt->load_scene("A");
    w.frames(1);
    // The failure shows only in the frame that applies the request. It is logged, and scene A has
    // to stay active rather than being torn down first.
    w.rt->load_scene("Nowhere");
    w.frames(1);
    EXPECT_EQ(w.rt->active_scene()->name(), "A");
    EXPECT_TRUE(w.trace.has("error Scene 'Nowhere' couldn't be loaded"));
}

// A document and what must be said about it. The message is searched for inside the problem text,
// so a case may leave out the file name or the end.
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
        // A problem found after the objects are built still names the whole path.
        {R"({"name": "A", "objects": [{"name": "Root", "children": [{"name": "B",
            "components": [{"type": "Button", "fields": {"onClick": [{"target": "Root",
            "call": "Probe.Hit"}]}}]}]}]})",
         "A.json: object 'Root/B': Button.onClick: 'Root' has no component Probe"},
        {R"({"name": "A", "objects": [], "templates": [{"name": "T", "children": [{"name": "U",
            "components": [{"type": "Probe", "fields": {"nope": 1}}]}]}]})",
         "A.json: object '@T/U': field Probe.nope: Probe has no such field"},
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Probe"}, {"type": "Button",
            "fields": {"onClick": [{"target": "P", "call": "Probe.Hit", "arg": 2}]}}]}]})",
         "Probe.Hit takes no argument"},
        {R"({"name": "A", "objects": [{"name": "P"}]],})", "A.json:1: malformed JSON"},
        {R"({"name": "Other", "objects": []})", "scene is named \"Other\" but its file is"},
        // Numbers: beyond the double range, beyond a whole-number or a float field's range.
        {R"({"name": "A",
            "objects": [{"name": "P", "position": [0, 1e400, 0]}]})",
         "A.json:2: malformed JSON: number overflow parsing '1e400'"},
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Probe",
            "fields": {"count": 1e19}}]}]})",
         "field Probe.count: expected a whole number from -2147483648 to 2147483647, found 1e+19"},
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Probe",
            "fields": {"count": -2147483649}}]}]})",
         "field Probe.count: expected a whole number"},
        {R"({"name": "A", "objects": [{"name": "P", "components": [{"type": "Camera",
            "fields": {"fov": 1e39}}]}]})",
         "field Camera.fov: number 1e+39 is beyond the range of a float"},
        {R"({"name": "A", "objects": [{"name": "P", "position": [0, -1e300, 0]}]})",
         "object 'P': \"position\" must be [x, y, z] of numbers within the float range"},
        {R"({"name": "A", "objects": [{"name": "P", "visual": {"shape": "box",
            "size": [1, 1e300, 1]}}]})",
         "visual: \"size\" must be [x, y, z]"},
        // A child without a usable name is placed by its parent and its index.
        {R"({"name": "A", "objects": [{"name": "Root", "children": [{"name": "C"},
            {"tag": "x"}]}]})",
         "A.json: object 'Root': child #1: object needs a \"name\" without '/'"},
        {R"({"name": "A", "objects": [{"name": "R"}, {"name": "a/b"}]})",
         "A.json: object #1: object needs a \"name\""},
    };
    for (auto& c : cases) {
        SceneDir dir(Files{{"A", c.json}});
        auto problems = check_scene_file(registry(), dir.dir / "A.json");
        // Has to stop the test when the list is empty, since the failure text below reads its
        // first entry.
        ASSERT_FALSE(problems.empty()) << c.message;
        bool found = false;
        for (auto& p : problems) found = found || p.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << "wanted: " << c.message << "\nfirst: " << problems[0];
        // Loading the same file fails with the same words.
        World w(dir.dir);
        // One error line and no active scene are expected even where the check would list several
        // problems.
        w.rt->load_scene(0);
        w.frames(1);
        EXPECT_EQ(w.rt->active_scene(), nullptr);
        EXPECT_EQ(w.trace.grep("error").size(), 1u) << c.message;
    }
}

TEST(SceneFiles, DeepNestingIsRefusedWithTheLineNotAStackOverflow) {
    // 48 KB of nested lists: far past the limit, and enough to exhaust a recursive parser.
    std::string deep = "{\"name\": \"A\",\n\"objects\": " + std::string(48 * 1024, '[') +
                       std::string(48 * 1024, ']') + "}";
    SceneDir dir(Files{{"A", deep}});
    auto problems = check_scene_file(registry(), dir.dir / "A.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("A.json:2: malformed JSON: nested deeper than 64 levels"),
              std::string::npos)
        << problems[0];
    // Within the limit is fine, and a string full of brackets is no nesting at all.
    std::string ok = "{\"name\": \"A\", \"objects\": [], \"x\": " + std::string(60, '[') +
                     "\"[[[[\"" + std::string(60, ']') + "}";
    // The root object and 60 lists make 61 levels. Counting the four brackets inside the string as
    // well would give 65 and break the limit of 64.
    EXPECT_NO_THROW(parse_json(ok, "ok.json"));
}

// What loads but trips the game or the tools later: only `check` reports it.
TEST(SceneFiles, CheckReportsWhatWouldTripTheGame) {
    // Each document has one fault. Twins below an object are reported under that object's path,
    // while twins among the roots have no parent to name and are reported under "scene".
    const BadCase cases[] = {
        {R"({"name": "A", "objects": [{"name": "Root", "children": [{"name": "C"}, {"name": "C"}]}]})",
         "A.json: object 'Root': two objects named 'C' side by side"},
        {R"({"name": "A", "objects": [{"name": "P"}, {"name": "P"}]})",
         "A.json: scene: two objects named 'P' side by side"},
        {R"({"name": "A", "objects": [{"name": "V", "visual": {"shape": "box", "size": [1, 1, -2]}}]})",
         "object 'V': visual: \"size\" must not be negative"},
        {R"({"name": "A", "objects": [{"name": "R", "components": [{"type": "Route"}]}]})",
         "object 'R': Route has no points"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        SceneDir dir(Files{{"A", c.json}});
        auto problems = check_scene_file(registry(), dir.dir / "A.json");
        // Exactly one problem is allowed, so a check that also complained about the sound parts of
        // these scenes would fail here.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
    }
}

TEST(SceneFiles, CheckReportsZonesThatHoldAStartPoint) {
    // The game's mission controller is not in the engine registry: a probe class with the same
    // field name stands in for it.
    struct Starts : Cloneable<Starts, Behaviour> {
        // The name given here is the key used in the JSON below and the one that appears in the
        // reported text, with the class name before it and the index after it.
        static void describe(ClassBuilder<Starts>& b) { b.field("Start_Position", &Starts::pts); }
        RefList<Object> pts;
    };
    // A registry made for this test: the platform classes supply BoxZone, and Starts is known only
    // here.
    ClassRegistry reg;
    register_platform_classes(reg);
    register_class<Starts>(reg, "Starts");
    // Builds a zone 4 units long on each axis, so along z it reaches from z - 2 to z + 2.
    auto zone = [](const char* name, const char* tag, int z) {
        return std::string(R"({"name": ")") + name + R"(", "tag": ")" + tag +
               R"(", "position": [0, 0, )" + std::to_string(z) +
               R"(], "components": [{"type": "BoxZone", "fields": {"size": [4, 4, 4]}}]})";
    };
    // Fin covers z 99 to 103 and holds S1 at 100. Mud covers 48 to 52 and holds no start. Wet and
    // Rs both cover -2 to 2 and hold S0 at 0, but the tag Splash is not reported, so two problems
    // remain, in file order.
    std::string json = R"({"name": "A", "objects": [
        {"name": "GM", "components": [{"type": "Starts", "fields": {"Start_Position": ["L/S0", "L/S1"]}}]},
        {"name": "L", "children": [{"name": "S0", "position": [0, 0, 0]}, {"name": "S1", "position": [0, 0, 100]}]},
        )" + zone("Fin", "Finish", 101) +
                       "," + zone("Mud", "mud", 50) + "," + zone("Wet", "Splash", 0) + "," +
                       zone("Rs", "restart", 0) + "]}";
    SceneDir dir(Files{{"A", json}});
    auto problems = check_scene_file(reg, dir.dir / "A.json");
    ASSERT_EQ(problems.size(), 2u) << problems[0];
    EXPECT_NE(problems[0].find("object 'Fin': zone tagged \"Finish\" contains the start point "
                               "'L/S1' (Starts.Start_Position[1])"),
              std::string::npos)
        << problems[0];
    EXPECT_NE(
        problems[1].find("object 'Rs': zone tagged \"restart\" contains the start point 'L/S0'"),
        std::string::npos)
        << problems[1];
}

TEST(SceneFiles, CheckListsEveryProblemNotOnlyTheFirst) {
    SceneDir dir(Files{{"A", R"({"name": "A", "objects": [
        {"name": "P", "components": [{"type": "Probe", "fields": {"other": "X", "count": 1.5}}]},
        {"name": "Q", "colour": "red"}]})"}});
    // P gives two problems, a reference to a missing object and a count that is not whole, and Q
    // gives one for its unknown key. Neither a bad field nor a bad object may end the search.
    auto problems = check_scene_file(registry(), dir.dir / "A.json");
    EXPECT_EQ(problems.size(), 3u);
}

}  // namespace
}  // namespace slog::test

namespace slog::test {
namespace {

// The UI keys the window reads are checked as the scene loads: a wrong value names its key.
TEST(SceneCheck, UiKeysOfTheHostsOwnSettingsAndChoices) {
    struct Case {
        const char* ui;
        const char* problem;  // empty: accepted
    } cases[] = {
        {R"({"hud": "volume", "host": "volume-up", "shows_music": false})", ""},
        {R"({"hud": "fullscreen", "host": "fullscreen", "shows_control": "Gyro"})", ""},
        {R"({"hud": "coins"})",
         "ui: \"hud\" must be speed, reverse, objective, route, volume or fullscreen"},
        {R"({"host": "brightness"})", "ui: \"host\" must be volume-down, volume-up or fullscreen"},
        {R"({"shows_music": "on"})", "ui: \"shows_music\" must be true or false"},
        {R"({"shows_control": "Keys"})",
         "ui: \"shows_control\" must be TouchScreen, SteeringWheel or Gyro"},
    };
    for (const Case& c : cases) {
        Value ui = parse_json(c.ui, "ui");
        // An empty visual goes in beside the parsed ui, so what comes back is about the ui keys
        // alone.
        std::vector<std::string> found = check_visual(Value(), &ui);
        if (*c.problem == 0)
            EXPECT_TRUE(found.empty()) << c.ui << ": " << (found.empty() ? "" : found[0]);
        else
            EXPECT_EQ(found, std::vector<std::string>{c.problem}) << c.ui;
    }
}

}  // namespace
}  // namespace slog::test
