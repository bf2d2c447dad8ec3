// The share sheet over the phone bridge, and the arrow indicator's cycle.
#include "front/MovingArrows.h"
#include "front/NativeSharew.h"
#include "mission/fixture.h"
#include "platform/phone/bridge.h"

namespace slog::test {
namespace {

// Call this only once a scene holding a NativeSharew is loaded, because the result of the cast is
// dereferenced at once.
NativeSharew& sharer(Game& g) {
    return *dynamic_cast<NativeSharew*>(g.rt->find_component("NativeSharew"));
}

// Keeps the texts in the order they arrive, so a test can compare both what was copied and how
// many times.
struct ClipboardHost : Host {
    std::vector<std::string> clips;
    void set_clipboard(const std::string& t) override { clips.push_back(t); }
};

TEST(Share, BuildsTheIntentInOrderAtTheEndOfTheFrame) {
    Game g;
    g.load("MainMenu");
    auto bridge = std::make_shared<phone::StandInBridge>(*g.rt);
    // The test keeps its own shared pointer to the bridge, so it can read the recorded calls after
    // the runtime has used it.
    phone::install_bridge(*g.rt, bridge);
    NativeSharew& s = sharer(g);
    // The expected link is joined from the same settings the runtime was given, so the test holds
    // whatever address they contain.
    const std::string link = g.rt->settings().link("store_details") + g.rt->settings().package_id;
    EXPECT_EQ(s.body_text(), link);
    s.OnAndroidTextSharingClick();
    EXPECT_TRUE(bridge->calls().empty());  // waits for the end of the frame
    // One frame of 16667 µs. The press only queued the work; all fourteen bridge calls happen
    // inside this single step.
    g.rt->step(16667);
    // The order is part of the check: each extra's key is read from its static field just before
    // the putExtra that uses it, and the activity is fetched only when the intent is complete.
    const std::vector<std::string> order = {"class android.content.Intent",
                                            "new android.content.Intent",
                                            "static ACTION_SEND",
                                            "call setAction",
                                            "call setType",
                                            "static EXTRA_SUBJECT",
                                            "call putExtra",
                                            "static EXTRA_TITLE",
                                            "call putExtra",
                                            "static EXTRA_TEXT",
                                            "call putExtra",
                                            "activity",
                                            "static-call createChooser",
                                            "call startActivity"};
    EXPECT_EQ(bridge->calls(), order);
    ASSERT_EQ(bridge->started().size(), 1u);
    const phone::Intent& chooser = bridge->started()[0];
    EXPECT_EQ(chooser.chooser_title, "Share Via");
    // What was started is the chooser, not the message. Its target is the handle of the SEND
    // intent, which the bridge looks up again to show the action, type and extras.
    const phone::Intent* sent = bridge->intent(phone::JavaObject{chooser.target});
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->action, "android.intent.action.SEND");
    EXPECT_EQ(sent->type, "text/plain");
    const std::vector<std::pair<std::string, std::string>> extras = {
        {"android.intent.extra.SUBJECT", "Slogmire"},
        {"android.intent.extra.TITLE", "TITLE"},
        {"android.intent.extra.TEXT", link}};
    EXPECT_EQ(sent->extras, extras);
    EXPECT_EQ(g.trace.grep(" share "), (std::vector<std::string>{"share Slogmire | " + link}));
    // Each press its own chooser.
    s.OnAndroidTextSharingClick();
    // Two presses before one frame must not be merged: one chooser from before plus two now makes
    // three.
    s.OnAndroidTextSharingClick();
    g.rt->step(16667);
    EXPECT_EQ(bridge->started().size(), 3u);
}

TEST(Share, TheTextGoesToTheHostsClipboard) {
    // The store, trace and host are declared before the Runtime because its config holds pointers
    // to them; locals are destroyed in reverse order, so they outlive it.
    MemoryStore store;
    Trace trace;
    ClipboardHost host;
    Runtime::Config cfg;
    cfg.classes = &game_classes();
    cfg.store = &store;
    cfg.scenes_dir = scenes_dir();
    cfg.trace = &trace;
    cfg.host = &host;
    cfg.settings = default_settings();
    Runtime rt(cfg);
    rt.load_scene("MainMenu");
    rt.step(16667);
    // Pressing the scene's button rather than calling the method also covers the wiring between
    // the two. No bridge is installed here, and the text must still reach the host.
    rt.find("Canvas/MainPanel/ShareBtn")->get<Button>()->press();
    rt.step(16667);
    EXPECT_EQ(host.clips, (std::vector<std::string>{cfg.settings.link("store_details") +
                                                    cfg.settings.package_id}));
}

// A bridge whose every call is a Java exception: the press is logged and nothing else breaks.
struct BrokenBridge : phone::Bridge {
    // Looking up the class is the first bridge call of a share, so throwing here stops it before
    // the overrides below, which just return empty values.
    phone::JavaClass find_class(const std::string&) override {
        throw phone::BridgeError("java.lang.ClassNotFoundException: android.content.Intent");
    }
    phone::JavaObject new_object(const phone::JavaClass&) override { return {}; }
    phone::JavaObject call(phone::JavaObject, const std::string&,
                           const std::vector<phone::JavaValue>&) override {
        return {};
    }
    std::string get_static_string(const phone::JavaClass&, const std::string&) override {
        return {};
    }
    phone::JavaObject call_static(const phone::JavaClass&, const std::string&,
                                  const std::vector<phone::JavaValue>&) override {
        return {};
    }
    phone::JavaObject current_activity() override { return {}; }
};

TEST(Share, ABrokenBridgeIsLoggedAndTheGameGoesOn) {
    Game g;
    // Stored before the load, so the value is already there when the scene starts.
    g.store.set_int("Policy0", 1);
    g.load("MainMenu");
    phone::install_bridge(*g.rt, std::make_shared<BrokenBridge>());
    sharer(g).OnAndroidTextSharingClick();
    g.rt->step(16667);
    // The failed press leaves one error line and no share line, so a share line in the trace
    // stands for a share that went through.
    EXPECT_EQ(g.trace.count("error share failed: java.lang.ClassNotFoundException"), 1);
    EXPECT_EQ(g.trace.count("share Slogmire"), 0);
    // Going on to the Garage shows that the exception did not stop the frame loop or the menu.
    g.rt->find("Canvas/MainPanel/PlayBtn")->get<Button>()->press();
    g.rt->step(16667);
    EXPECT_EQ(g.rt->active_scene()->name(), "Garage");
}

TEST(Share, TheStandInRefusesWhatAPhoneWouldRefuse) {
    Game g;
    phone::StandInBridge b(*g.rt);
    EXPECT_THROW(b.find_class("android.os.Bundle"), phone::BridgeError);
    phone::JavaClass cls = b.find_class("android.content.Intent");
    EXPECT_THROW(b.get_static_string(cls, "EXTRA_STREAM"), phone::BridgeError);
    // A default-constructed JavaObject refers to no intent, so a call on it is refused even though
    // setType itself is a known method.
    EXPECT_THROW(b.call(phone::JavaObject{}, "setType", {std::string("x")}), phone::BridgeError);
    phone::JavaObject in = b.new_object(cls);
    // putExtra needs a key and a value; one argument is refused although the intent is a real one.
    EXPECT_THROW(b.call(in, "putExtra", {std::string("only a key")}), phone::BridgeError);
    EXPECT_THROW(b.call(b.current_activity(), "finish", {}), phone::BridgeError);
}

// ---- MovingArrows

struct Arrows {
    Game g;
    MovingArrows* arrows = nullptr;
    Arrows() {
        g.store.set_int("Policy0", 1);
        g.load("MainMenu");
        arrows = dynamic_cast<MovingArrows*>(g.rt->find_component("MovingArrows"));
    }
    // Gives one digit for each arrow, first to fourth, so "1100" means the first two are lit. It
    // reads each object's own flag through active_self.
    std::string lit() const {
        std::string s;
        for (auto* r : {&arrows->one, &arrows->two, &arrows->three, &arrows->four})
            s += (*r)->active_self() ? '1' : '0';
        return s;
    }
};

TEST(MovingArrows, CyclesEverySecondAndNeverLightsTheFourth) {
    Arrows a;
    ASSERT_NE(a.arrows, nullptr);
    // Within a second nothing is lit at 0.1, then one more arrow at 0.3, 0.5 and 0.7, and the
    // three stay until the cycle ends. The later times repeat this: 1.5 is 0.5 into the second
    // cycle and 3.7 is 0.7 into the fourth.
    struct Step {
        double t;
        const char* lit;
    } steps[] = {{0.1, "0000"},  {0.3, "1000"}, {0.5, "1100"}, {0.7, "1110"},
                 {0.95, "1110"}, {1.1, "0000"}, {1.5, "1100"}, {3.7, "1110"}};
    for (auto& s : steps) {
        a.g.until(s.t);
        EXPECT_EQ(a.lit(), s.lit) << "at " << s.t;
    }
    // After several cycles there is still one sequence, so repeating does not pile up new ones.
    EXPECT_EQ(a.g.rt->running_sequences(), 1u);
}

TEST(MovingArrows, StartsAfreshEachTimeItsObjectIsShown) {
    Arrows a;
    Object& panel = a.arrows->object();
    a.g.until(0.5);
    panel.set_active(false);
    a.g.until(2.0);
    panel.set_active(true);
    // No frame has run since the panel was shown, so showing it must itself put out the two arrows
    // that were lit when it was hidden.
    EXPECT_EQ(a.lit(), "0000");
    // 0.45 s after being shown again, which falls in the stage with two arrows lit.
    a.g.until(2.45);
    EXPECT_EQ(a.lit(), "1100");
}

}  // namespace
}  // namespace slog::test
