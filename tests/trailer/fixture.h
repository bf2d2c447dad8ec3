#pragma once
// The trailer-mission scene on an in-memory store that can be told to fail, a fake ad manager,
// and helpers to start a level with or without its opening bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mission/fixture.h"
#include "parking/GamePlayparking.h"
#include "platform/engine/enable_event.h"
#include "platform/engine/scene_file.h"
#include "platform/kit/trailer_hitch.h"

namespace slog::test {

// A store whose grouped writes fail while `fail_groups` is set, as a full disk would.
struct FlakyStore : Store {
    MemoryStore inner;
    bool fail_groups = false;
    int get_int(std::string_view key) const override { return inner.get_int(key); }
    bool has_key(std::string_view key) const override { return inner.has_key(key); }
    void set_int(std::string_view key, int value) override { inner.set_int(key, value); }
    void set_group(std::span<const std::pair<std::string, int>> sets) override {
        if (fail_groups) throw StoreError("disk full");
        inner.set_group(sets);
    }
    void keep_only(std::span<const std::string_view> keep) override { inner.keep_only(keep); }
};

// Stands in for the ad mediation manager: records each call by name.
struct FakeAds : AdsMediation {
    std::vector<std::string> calls;
    void Load_Left_SmallBanner() override { calls.push_back("load-small"); }
    void Show_Left_SmallBanner() override { calls.push_back("show-small"); }
    void Hide_Left_SmallBannerEvent() override { calls.push_back("hide-small"); }
    void Hide_Left_SmallBannerBottomEvent() override { calls.push_back("hide-small-bottom"); }
    void LoadMediumBanner() override { calls.push_back("load-medium"); }
    void ShowMediumBanner(BannerPosition pos) override {
        calls.push_back(pos == BannerPosition::BottomLeft ? "show-medium bottom-left"
                                                          : "show-medium elsewhere");
    }
    void showmediumbanner() override { calls.push_back("showmediumbanner"); }
    void HideMediumBannerEvent() override { calls.push_back("hide-medium"); }
    void ShowInterstitialAd() override { calls.push_back("interstitial"); }
};

struct Haul {
    FlakyStore store;
    Trace trace;
    std::unique_ptr<Runtime> rt;
    double t0 = 0;
    FakeAds ads;

    Haul() {
        Runtime::Config cfg;
        cfg.classes = &game_classes();
        cfg.store = &store;
        cfg.scenes_dir = scenes_dir();
        cfg.trace = &trace;
        rt = std::make_unique<Runtime>(cfg);
    }

    // The ad manager singleton, held by an object that survives loads.
    void with_ads() {
        Object& holder = rt->survivors().create("AdsManager");
        carried(*rt).ads = Ref<AdsMediation>(&ads, holder.life());
    }

    // Starts trailer level `level` with vehicle `vehicle`; `bindings` false leaves the levels'
    // opening bindings off, so only the controller's own scene start runs.
    void play(int level, int vehicle = 0, bool bindings = true) {
        carried(*rt).mission_level = level;
        carried(*rt).vehicle = vehicle;
        auto scene = load_scene_file(*rt, scenes_dir() / "TrailerMission.json",
                                     rt->build_index("TrailerMission"));
        if (!bindings)
            for (auto& o : scene->objects())
                if (auto* e = o->get<EnableEvent>()) e->set_enabled(false);
        rt->activate_scene(std::move(scene));
        t0 = rt->now_us() * 1e-6;
    }
    void until(double t) { rt->run_for(t0 + t - rt->now_us() * 1e-6); }
    double now() const { return rt->now_us() * 1e-6 - t0; }
    double since(std::string_view part, std::size_t from = 0) const {
        double w = trace.when(part, from);
        return w < 0 ? w : w - t0;
    }

    GamePlayparking& gp() {
        auto* c = dynamic_cast<GamePlayparking*>(rt->find_component("GamePlayparking"));
        if (!c) throw std::runtime_error("no GamePlayparking");
        return *c;
    }
    Object& truck() { return gp().Players[carried(*rt).vehicle]; }
    Object& trailer() { return gp().Trailer.get(); }
    TrailerHitch& hitch() { return *trailer().get<TrailerHitch>(); }
    RigidBody& body(Object& o) { return *o.get<RigidBody>(); }
    int errors() const { return trace.count(" error "); }
};

// The trailer's coupling point in the world.
inline Vec3 coupling_of(const TrailerHitch& h) {
    return h.coupling();
}

inline float flat(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace slog::test
