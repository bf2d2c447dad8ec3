// The frame's hooks: each is called only on behaviours whose class has it (declared there or in
// a class between it and Behaviour), in creation order, and only while started, enabled and
// active, as those change during the frame.
#include <functional>
#include <stdexcept>

#include "fixture.h"

namespace slog::test {
namespace {

std::vector<std::string> hook_log;

void hook_note(const Behaviour& b, const char* hook) {
    hook_log.push_back(b.object().name() + ":" + hook);
}

class HookAll : public Cloneable<HookAll, Behaviour> {
  public:
    static void describe(ClassBuilder<HookAll>&) {}
    void fixed_update() override { hook_note(*this, "fixed"); }
    void update() override { hook_note(*this, "update"); }
    void late_update() override { hook_note(*this, "late"); }
    void on_app_pause(bool) override { hook_note(*this, "pause"); }
};

class HookUpdateOnly : public Cloneable<HookUpdateOnly, Behaviour> {
  public:
    static void describe(ClassBuilder<HookUpdateOnly>&) {}
    void update() override { hook_note(*this, "update"); }
};

// The leaf declares only the fixed step; its late hook comes from the class between.
class HookMid : public Cloneable<HookMid, Behaviour> {
  public:
    static void describe(ClassBuilder<HookMid>&) {}
    void late_update() override { hook_note(*this, "late"); }
};
class HookLeaf : public Cloneable<HookLeaf, HookMid> {
  public:
    static void describe(ClassBuilder<HookLeaf>&) {}
    void fixed_update() override { hook_note(*this, "fixed"); }
};

class HookNone : public Cloneable<HookNone, Behaviour> {
  public:
    static void describe(ClassBuilder<HookNone>&) {}
    void start() override { hook_note(*this, "start"); }
};

// Runs what the test gives it in its update.
class HookActor : public Cloneable<HookActor, Behaviour> {
  public:
    static void describe(ClassBuilder<HookActor>&) {}
    std::function<void()> act;
    void update() override {
        hook_note(*this, "update");
        if (act) std::exchange(act, nullptr)();
    }
};

// Notes whether its reference is there each frame: a number first, so that the reference's pointer
// does not sit at the start of the class.
class HookReader : public Cloneable<HookReader, Behaviour> {
  public:
    static void describe(ClassBuilder<HookReader>& b) {
        b.field("weight", &HookReader::weight).field("target", &HookReader::target);
    }
    float weight = 0;
    Ref<Object> target;
    std::function<void()> act;
    void update() override {
        if (act) std::exchange(act, nullptr)();
        hook_note(*this, target ? "seen" : "absent");
    }
};

const ClassRegistry& hook_classes() {
    static ClassRegistry reg = [] {
        ClassRegistry r;
        register_platform_classes(r);
        register_class<HookAll>(r, "HookAll");
        register_class<HookUpdateOnly>(r, "HookUpdateOnly");
        register_class<HookLeaf>(r, "HookLeaf");
        register_class<HookNone>(r, "HookNone");
        register_class<HookActor>(r, "HookActor");
        register_class<HookReader>(r, "HookReader");
        return r;
    }();
    return reg;
}

struct HookWorld {
    MemoryStore store;
    Lines trace;
    std::unique_ptr<Runtime> rt;
    HookWorld() {
        Runtime::Config cfg = config(store, trace);
        cfg.classes = &hook_classes();
        cfg.physics_step_us = 16667;  // one fixed step per frame
        rt = std::make_unique<Runtime>(cfg);
        rt->activate_scene(rt->make_scene("Test", 0));
        hook_log.clear();
    }
    template <class T>
    T& add(const std::string& name, const char* cls) {
        Object& o = rt->active_scene()->create(name);
        auto& b = static_cast<T&>(rt->add_component(o, cls));
        rt->make_live(o);
        return b;
    }
    // The log of one frame.
    std::vector<std::string> frame() {
        hook_log.clear();
        rt->step(16667);
        return hook_log;
    }
};

using Log = std::vector<std::string>;

TEST(Hooks, OnlyTheHooksAClassHasInCreationOrder) {
    HookWorld w;
    w.add<HookAll>("A", "HookAll");
    w.add<HookUpdateOnly>("B", "HookUpdateOnly");
    w.add<HookLeaf>("C", "HookLeaf");
    w.add<HookNone>("D", "HookNone");
    w.add<HookAll>("E", "HookAll");
    // The first fixed step comes before anything has started.
    EXPECT_EQ(w.frame(),
              (Log{"D:start", "A:update", "B:update", "E:update", "A:late", "C:late", "E:late"}));
    EXPECT_EQ(w.frame(), (Log{"A:fixed", "C:fixed", "E:fixed", "A:update", "B:update", "E:update",
                              "A:late", "C:late", "E:late"}));
    hook_log.clear();
    w.rt->app_pause(true);
    EXPECT_EQ(hook_log, (Log{"A:pause", "E:pause"}));
}

TEST(Hooks, ChangesDuringAFrameCountFromTheNextCall) {
    HookWorld w;
    auto& actor = w.add<HookActor>("A", "HookActor");
    auto& b = w.add<HookAll>("B", "HookAll");
    auto& c = w.add<HookAll>("C", "HookAll");
    w.frame();
    c.object().set_active(false);
    auto& d = w.add<HookAll>("D", "HookAll");
    d.set_enabled(false);
    w.frame();  // D starts only once enabled

    // Behind the actor in the list: a disabled one is skipped at once, an activated one is
    // called in the same pass, one enabled before its start waits for the next frame's starts.
    actor.act = [&] {
        b.set_enabled(false);
        c.object().set_active(true);
        d.set_enabled(true);
    };
    EXPECT_EQ(w.frame(), (Log{"B:fixed", "A:update", "C:update", "C:late"}));

    // One made during the update starts next frame, after that frame's fixed step.
    actor.act = [&] { w.add<HookAll>("N", "HookAll"); };
    EXPECT_EQ(w.frame(), (Log{"C:fixed", "A:update", "C:update", "D:update", "C:late", "D:late"}));
    EXPECT_EQ(w.frame(), (Log{"C:fixed", "D:fixed", "A:update", "C:update", "D:update", "N:update",
                              "C:late", "D:late", "N:late"}));

    // A paused app tells every active and enabled one that has the hook, started or not.
    auto& late = w.add<HookAll>("L", "HookAll");
    (void)late;
    hook_log.clear();
    w.rt->app_pause(true);
    EXPECT_EQ(hook_log, (Log{"C:pause", "D:pause", "N:pause", "L:pause"}));
}

// Made in code with its base class's description: the frame still calls its own override.
class HookAllDerived : public Cloneable<HookAllDerived, HookAll> {
  public:
    void update() override { hook_note(*this, "derived update"); }
};

TEST(Hooks, ADerivedBehaviourUnderItsBaseDescriptionKeepsItsOverrides) {
    HookWorld w;
    w.add<HookAll>("A", "HookAll");
    Object& o = w.rt->active_scene()->create("B");
    o.add(std::unique_ptr<Component>(new (&w.rt->pool()) HookAllDerived()),
          hook_classes().find("HookAll"));
    w.rt->make_live(o);
    w.frame();
    EXPECT_EQ(w.frame(),
              (Log{"A:fixed", "B:fixed", "A:update", "B:derived update", "A:late", "B:late"}));
}

// A behaviour that throws costs only its own call: the pass goes on with the next one, first
// and last in the list alike, and the thrower is called again next frame.
TEST(Hooks, AThrowingBehaviourOnlyEndsItsOwnCall) {
    HookWorld w;
    auto& first = w.add<HookActor>("A", "HookActor");
    w.add<HookAll>("B", "HookAll");
    auto& last = w.add<HookActor>("C", "HookActor");
    w.frame();
    first.act = [] { throw std::runtime_error("A broke"); };
    last.act = [] { throw SceneError("C broke"); };
    EXPECT_EQ(w.frame(), (Log{"B:fixed", "A:update", "B:update", "C:update", "B:late"}));
    EXPECT_EQ(w.trace.grep("error"), (Log{"error A broke", "error C broke"}));
    EXPECT_EQ(w.frame(), (Log{"B:fixed", "A:update", "B:update", "C:update", "B:late"}));
    EXPECT_EQ(w.trace.grep("error").size(), 2u);
}

// A list long enough for the pass to fetch each behaviour's target ahead, with objects destroyed
// in the middle of it: the destroyed are not called, the rest see their targets gone at once.
TEST(Hooks, ALongListReadsAheadPastDestroyedObjects) {
    HookWorld w;
    constexpr int kCount = 1100, kStride = 200;
    std::vector<HookReader*> readers;
    for (int i = 0; i < kCount; ++i)
        readers.push_back(&w.add<HookReader>("R" + std::to_string(i), "HookReader"));
    for (int i = 0; i < kCount; ++i)
        readers[i]->target = readers[(i + kStride) % kCount]->object().ref();
    const ClassDesc& desc = *readers[0]->desc();
    EXPECT_EQ(desc.ref_ahead(*readers[1]),
              reinterpret_cast<const char*>(readers[1]->target.raw_slot()) -
                  reinterpret_cast<const char*>(static_cast<Behaviour*>(readers[1])));
    EXPECT_EQ(w.rt->classes().find("HookAll")->ref_ahead(*readers[0]), 0);

    w.frame();
    readers[0]->act = [&] {
        for (int i = 500; i < 600; ++i) w.rt->destroy(readers[i]->object());
    };
    // The same in the frame that destroys them and in the next, after they are freed.
    Log want;
    for (int i = 0; i < kCount; ++i)
        if (i < 500 || i >= 600)
            want.push_back("R" + std::to_string(i) +
                           (i >= 500 - kStride && i < 600 - kStride ? ":absent" : ":seen"));
    EXPECT_EQ(w.frame(), want);
    EXPECT_EQ(w.frame(), want);
}

}  // namespace
}  // namespace slog::test
