#pragma once
// A runtime with every class and the built-in settings, a scene built in code that holds the
// mediation manager (with its loading overlay), and the trace the tests read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdCallBack.h"
#include "ads/AdmobAdsManager.h"
#include "ads/GDPRController.h"
#include "ads/GamePlayAds.h"
#include "ads/LoadingAds.h"
#include "host/settings.h"
#include "platform/ads/stand_ins.h"
#include "platform/engine/platform_classes.h"
#include "platform/engine/runtime.h"
#include "platform/store/store.h"
#include "progress/game.h"

namespace slog::test {

struct Trace : TraceSink {
    std::vector<std::string> lines;
    void line(std::string_view t) override { lines.emplace_back(t); }
    // Lines containing `part`, without their time stamps.
    std::vector<std::string> grep(std::string_view part, std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos)
                out.push_back(lines[i].substr(lines[i].find(' ') + 1));
        return out;
    }
    int count(std::string_view part) const { return static_cast<int>(grep(part).size()); }
    // Time of the first line from `from` containing `part`; -1 when there is none.
    double when(std::string_view part, std::size_t from = 0) const {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return std::stod(lines[i]);
        return -1;
    }
};

inline const ClassRegistry& classes() {
    static ClassRegistry reg = [] {
        ClassRegistry r;
        register_platform_classes(r);
        register_game_classes(r);
        return r;
    }();
    return reg;
}

struct Ads {
    using S = AdsLoadingStatus;
    MemoryStore store;
    Trace trace;
    std::unique_ptr<Runtime> rt;
    AdmobAdsManager* m = nullptr;
    Object* overlay = nullptr;

    explicit Ads(Settings settings = default_settings()) {
        Runtime::Config cfg;
        cfg.classes = &classes();
        cfg.store = &store;
        cfg.trace = &trace;
        cfg.build_order = {"Test"};
        cfg.settings = std::move(settings);
        rt = std::make_unique<Runtime>(cfg);
        rt->activate_scene(rt->make_scene("Test", 0));
    }
    static Settings settings_with(std::initializer_list<std::pair<const char*, const char*>> kv) {
        Settings s = default_settings();
        for (auto& [k, v] : kv) s.ads[k] = v;
        return s;
    }

    Scene& scene() { return *rt->active_scene(); }
    template <class T>
    T& add(Object& o, const char* cls) {
        return static_cast<T&>(rt->add_component(o, cls));
    }
    // A manager object with its overlay, brought to life; `start` runs its scene start at once
    // (a frame of no length), as a scene load would.
    AdmobAdsManager& manager(bool start = true) {
        Object& o = scene().create("AdsManager");
        Object& ov = scene().create("Loading", &o);
        ov.set_active(false);
        auto& mgr = add<AdmobAdsManager>(o, "AdmobAdsManager");
        auto& la = add<LoadingAds>(ov, "LoadingAds");
        la.handler = Ref<Handler>(&mgr, o.life());
        mgr.Loading = ov.ref();
        rt->make_live(o);
        m = &mgr;
        overlay = &ov;
        if (start) rt->step(0);
        return mgr;
    }
    // The manager after its initialisation has completed (0.5 s) with the default adapter.
    AdmobAdsManager& ready_manager() {
        manager();
        run(0.5);
        EXPECT_TRUE(m->is_admob_initialized());
        return *m;
    }
    Object& object(const char* name, bool active = true) {
        Object& o = scene().create(name);
        o.set_active(active);
        return o;
    }

    void run(double seconds) { rt->run_for(seconds); }
    void frame() { rt->step(16667); }
    double now() const { return rt->now_us() * 1e-6; }
    std::size_t mark() const { return trace.lines.size(); }
    // `sdk ...` lines from `from` on, without time stamps.
    std::vector<std::string> sdk(std::size_t from = 0) const { return trace.grep(" sdk ", from); }
    AdmobAdsManager::Statics& st() { return AdmobAdsManager::statics(*rt); }
    Handler::Statics& hs() { return Handler::statics(*rt); }
    ads::AdsSdkStandIn& sdk_world() { return rt->ads_stand_in(); }
    void fill(const std::string& kind, bool ok, double s = 0.5) {
        sdk_world().world().fill[kind] = {ok, static_cast<int64_t>(s * 1e6)};
    }
    // What the runner does after an `sdk` command: the callbacks it causes run at once.
    void settle() { rt->run_posted(); }
    int errors() const { return trace.count(" error "); }
};

}  // namespace slog::test
