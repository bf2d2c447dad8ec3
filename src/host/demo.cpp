/*
 * Defines two scene behaviours and registers them by name. The splash one runs a text sequence and
 * a delayed scene load side by side; the field one keeps a press count in the preferences store
 * and answers the goal by raising the truck's drag and showing a panel. Both types are local to
 * this source, so the registration function is the only way to reach them.
 */
#include "host/demo.h"

#include <string>

#include "platform/engine/components.h"
#include "platform/engine/runtime.h"

namespace slog {
namespace {

// Splash: shows a status line in two timed steps and loads `next` after `delay` seconds; the
// skip button loads it at once.
class DemoStart : public Cloneable<DemoStart, Behaviour> {
  public:
    static void describe(ClassBuilder<DemoStart>& b) {
        b.field("delay", &DemoStart::delay)
            .field("next", &DemoStart::next)
            .field("status", &DemoStart::status)
            .op("LoadNext", &DemoStart::LoadNext)
            .seq("Intro", &DemoStart::Intro);
    }
    float delay = 2;
    std::string next;
    Ref<UIText> status;

    void start() override {
        runtime().log("demo splash started");
        start_sequence("Intro");
        // The timer and the Intro sequence run independently: with the default delay of 2 s,
        // "Ready" appears after about 1 s and the load follows about a second later.
        invoke("LoadNext", delay);
    }
    void LoadNext() { runtime().load_scene(next); }
    Seq Intro() {
        co_await wait(0.5);
        status->set_text("Warming up");
        co_await wait(0.5);
        status->set_text("Ready");
    }
};

// Field: counts button presses into the store and reacts to the truck reaching the goal zone.
class DemoCounter : public Cloneable<DemoCounter, Behaviour> {
  public:
    static void describe(ClassBuilder<DemoCounter>& b) {
        b.field("counter", &DemoCounter::counter)
            .field("goalPanel", &DemoCounter::goalPanel)
            .field("truck", &DemoCounter::truck)
            .op("Add", &DemoCounter::Add)
            .op("AddMany", &DemoCounter::AddMany)
            .op("Goal", &DemoCounter::Goal);
    }
    Ref<UIText> counter;
    Ref<Object> goalPanel;
    Ref<RigidBody> truck;

    void start() override {
        count_ = runtime().prefs().get_int("DemoPresses");
        counter->set_text("Presses " + std::to_string(count_));
    }
    void Add() { AddMany(1); }
    void AddMany(int n) {
        count_ += n;
        runtime().prefs().set_int("DemoPresses", count_);
        counter->set_text("Presses " + std::to_string(count_));
    }
    void Goal() {
        truck->set_drag(4);
        goalPanel->set_active(true);
        runtime().prefs().set_int("DemoGoal", 1);
        runtime().log("demo goal reached");
    }

  private:
    // In-memory copy of the stored count. start has to load it before the first Add, or the next
    // write would replace the saved total with a count begun at zero.
    int count_ = 0;
};

}  // namespace

void register_demo_classes(ClassRegistry& reg) {
    register_class<DemoStart>(reg, "DemoStart");
    register_class<DemoCounter>(reg, "DemoCounter");
}

}  // namespace slog
