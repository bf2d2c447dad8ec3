/*
 * Plays objects in a World and checks when their callbacks come, how positions follow the parent,
 * how references behave after a destroy, how template copies rewire them and how bodies pass
 * through zones. Tests that need play bring objects in with live(), advance time with frames() or
 * run_for(), then read two records: the log a Probe keeps of its callbacks, and the trace of
 * engine events. The last test covers number formatting on its own.
 */
#include "fixture.h"

namespace slog::test {
namespace {

TEST(Objects, LifecycleOrderAndActivation) {
    World w;
    Object& parent = w.add("A");
    Object& child = w.add("B", &parent);
    auto& p = w.with<Probe>(child);
    child.set_active(false);
    w.live(parent);
    w.frames(1);
    EXPECT_TRUE(p.log.empty());  // never active: not even awake
    child.set_active(true);
    w.frames(1);
    EXPECT_EQ(p.log, (std::vector<std::string>{"awake", "enable", "start"}));
    parent.set_active(false);
    // The parent being off makes the child inactive as a whole, while the child's own flag stays
    // on.
    EXPECT_FALSE(child.active());
    EXPECT_TRUE(child.active_self());
    EXPECT_EQ(p.log.back(), "disable");
    // The switch made before live() leaves no trace line, and the child's fall with its parent
    // adds none of its own.
    EXPECT_EQ(w.trace.grep("active"),
              (std::vector<std::string>{"active Test:A/B true", "active Test:A false"}));
}

TEST(Objects, HierarchicalPositions) {
    World w;
    Object& a = w.add("A");
    Object& b = w.add("B", &a);
    a.set_local_position({10, 0, 0});
    a.set_local_rotation(Quat::euler(0, 90, 0));
    b.set_local_position({0, 0, 2});
    Vec3 p = b.position();
    // A yaw of 90 degrees turns the local offset (0, 0, 2) into (2, 0, 0); added to the parent's
    // 10 that gives x = 12.
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    // move_to takes a world position, so the parent's offset and turn have to be undone.
    b.move_to({0, 0, 0});
    EXPECT_NEAR(b.position().x, 0, 1e-4);
    EXPECT_NEAR(b.position().z, 0, 1e-4);
}

TEST(Objects, CheckedIndexPastTheEndLogsAndTheGameGoesOn) {
    World w;
    Object& o = w.add("P");
    Object& item = w.add("Item");
    auto& p = w.with<Probe>(o);
    p.items.push_back(item.ref());
    Object& btn = w.add("Btn");
    auto& b = w.with<Button>(btn);
    b.onClick.items().push_back({o.ref(), "Probe", "PastEnd", {}, false});
    b.onClick.items().push_back({o.ref(), "Probe", "Hit", {}, false});
    for (Object* x : {&o, &item, &btn}) w.live(*x);
    b.press();
    EXPECT_TRUE(w.trace.has("error Probe.items[1] is past the end (1 entry)"));
    EXPECT_EQ(p.log.back(), "hit");  // the next binding still ran
    w.frames(3);                     // and frames go on
    EXPECT_EQ(w.rt->frame_count(), 3);
}

TEST(Objects, DestroyedReferenceReadsAbsent) {
    World w;
    Object& o = w.add("P");
    Object& t = w.add("T");
    auto& p = w.with<Probe>(o);
    p.other = t.ref();
    w.live(o);
    w.live(t);
    EXPECT_TRUE(p.other.present());
    w.rt->destroy(t);
    EXPECT_FALSE(p.other.present());
    w.frames(1);  // memory goes at the end of the frame; the reference stays safe
    EXPECT_FALSE(p.other.present());
    try {
        p.other->set_active(true);
        FAIL();
    } catch (const SceneError& e) {
        EXPECT_STREQ(e.what(), "Probe.other has been destroyed");
    }
}

TEST(Objects, TemplateCopyRemapsInnerReferences) {
    World w;
    Scene& s = w.scene();
    Object& t = s.create_template("Prop");
    Object& inner = s.create_template("Inner", &t);
    auto& p =
        static_cast<Probe&>(t.add(registry().find("Probe")->create(), registry().find("Probe")));
    p.other = inner.ref();
    Object& copy = w.rt->instantiate(t);
    auto* cp = copy.get<Probe>();
    ASSERT_NE(cp, nullptr);
    // The copy's reference must lead to the copy's own child, not to the template's Inner.
    EXPECT_EQ(cp->other.raw(), copy.children()[0]);
    EXPECT_EQ(copy.path(), "Test:Prop(Clone)");
    EXPECT_TRUE(w.trace.has("copy Prop Test:Prop(Clone)"));
    EXPECT_EQ(cp->log.front(), "awake");
    EXPECT_TRUE(p.log.empty());  // the template never plays
}

TEST(Objects, ZoneEnterStayLeaveInOrder) {
    World w;
    Object& truck = w.add("Truck");
    truck.set_tag("Player");
    auto& body = w.with<RigidBody>(truck);
    auto& probe = w.with<Probe>(truck);
    // From z = 0 at 20 units/s the body's centre is in reach of the zone from z = 7 to z = 13; one
    // second takes it to z = 20, well clear.
    body.velocity = {0, 0, 20};
    body.size = {2, 2, 2};
    Object& zone = w.add("Mud");
    zone.set_local_position({0, 0, 10});
    w.with<BoxZone>(zone).size = {4, 4, 4};
    auto& zprobe = w.with<Probe>(zone);
    w.live(truck);
    w.live(zone);
    w.rt->run_for(1.0);
    // Repeats in a row fold into one entry, so the many stays count once and only the order is
    // compared.
    std::vector<std::string> events;
    for (auto& l : probe.log)
        if (l.find("Mud") != std::string::npos && (events.empty() || events.back() != l))
            events.push_back(l);
    EXPECT_EQ(events, (std::vector<std::string>{"enter Mud", "stay Mud", "exit Mud"}));
    EXPECT_EQ(w.trace.grep("Mud"),
              (std::vector<std::string>{"enter Test:Truck Test:Mud", "leave Test:Truck Test:Mud"}));
    // Entries 0 to 2 are awake, enable and start.
    EXPECT_EQ(zprobe.log[3], "enter Truck");
    // 6 units of overlap (4 zone + 2 body) at 20 units/s is 0.3 s: about 15 physics steps.
    auto stays = std::count(probe.log.begin(), probe.log.end(), "stay Mud");
    EXPECT_GE(stays, 13);
    EXPECT_LE(stays, 16);
}

TEST(Objects, DestroyedZoneSendsNoLeave) {
    World w;
    Object& truck = w.add("Truck");
    w.with<RigidBody>(truck);
    auto& probe = w.with<Probe>(truck);
    Object& zone = w.add("Z");
    // Body and zone are added at the same place, so the enter comes without any motion.
    w.with<BoxZone>(zone);
    w.live(truck);
    w.live(zone);
    w.frames(3);
    EXPECT_NE(std::find(probe.log.begin(), probe.log.end(), "enter Z"), probe.log.end());
    w.rt->destroy(zone);
    w.frames(3);
    EXPECT_EQ(std::find(probe.log.begin(), probe.log.end(), "exit Z"), probe.log.end());
    EXPECT_FALSE(w.trace.has("leave"));
}

TEST(Trace, NumbersInShortestExactForm) {
    // 1.2f really holds about 1.2000000477, yet its text must be the short one.
    struct {
        float v;
        const char* text;
    } cases[] = {{10, "10"}, {0.5f, "0.5"}, {0.01f, "0.01"}, {1.2f, "1.2"}, {0, "0"}, {-3, "-3"}};
    for (auto& c : cases) EXPECT_EQ(fmt_num(c.v), c.text);
}

}  // namespace
}  // namespace slog::test
