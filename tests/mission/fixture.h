#pragma once
// A runtime on an in-memory store with every class and the real scenes, started on the mission
// scene (or the splash), and a trace that the tests read with its time stamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/settings.h"
#include "mission/GamePlay1.h"
#include "mission/PlayerJeep.h"
#include "platform/engine/components.h"
#include "platform/engine/platform_classes.h"
#include "platform/engine/runtime.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "progress/carried.h"
#include "progress/game.h"
#include "progress/keys.h"

namespace slog::test {

struct Trace : TraceSink {
    std::vector<std::string> lines;
    void line(std::string_view t) override { lines.emplace_back(t); }
    // Lines containing `part`, without their time stamps.
    std::vector<std::string> grep(std::string_view part) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    int count(std::string_view part) const { return static_cast<int>(grep(part).size()); }
    // Time of the first line (from index `from`) containing `part`; -1 when there is none.
    double when(std::string_view part, std::size_t from = 0) const {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return std::stod(lines[i]);
        return -1;
    }
    std::size_t index(std::string_view part, std::size_t from = 0) const {
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return i;
        return lines.size();
    }
};

inline const ClassRegistry& game_classes() {
    static ClassRegistry reg = [] {
        ClassRegistry r;
        register_platform_classes(r);
        register_game_classes(r);
        return r;
    }();
    return reg;
}

inline std::filesystem::path scenes_dir() {
    return std::filesystem::path(SLOG_ASSETS) / "scenes";
}

struct Game {
    MemoryStore store;
    Trace trace;
    std::unique_ptr<Runtime> rt;
    double t0 = 0;  // unscaled time of the last scene start

    Game() {
        Runtime::Config cfg;
        cfg.classes = &game_classes();
        cfg.store = &store;
        cfg.scenes_dir = scenes_dir();
        cfg.trace = &trace;
        cfg.settings = default_settings();  // the links the game ships with
        rt = std::make_unique<Runtime>(cfg);
    }

    // Loads a scene and runs the frame that starts it; t0 is that frame's time.
    void load(std::string_view name) {
        rt->load_scene(name);
        rt->step(16667);
        t0 = rt->now_us() * 1e-6;
    }
    // The splash and on to the main menu, so the menu-music player exists, as in a real run.
    void launch() {
        load("Splash");
        rt->run_until([&] { return rt->active_scene()->name() == "MainMenu"; }, 9);
        t0 = rt->now_us() * 1e-6;
    }
    void play(int level, int vehicle = 0) {
        carried(*rt).mission_level = level;
        carried(*rt).vehicle = vehicle;
        load("SampleScene");
    }
    // Runs until `t` seconds after the last scene start.
    void until(double t) { rt->run_for(t0 + t - rt->now_us() * 1e-6); }
    double now() const { return rt->now_us() * 1e-6 - t0; }
    double since(std::string_view part, std::size_t from = 0) const {
        double w = trace.when(part, from);
        return w < 0 ? w : w - t0;
    }

    GamePlay1& gp() {
        auto* c = dynamic_cast<GamePlay1*>(rt->find_component("GamePlay1"));
        if (!c) throw std::runtime_error("no GamePlay1");
        return *c;
    }
    Object& player() { return gp().Players[carried(*rt).vehicle]; }
    RigidBody& body(Object& o) { return *o.get<RigidBody>(); }
    float drag() { return body(player()).drag(); }

    // A live trigger zone of the active scene with `tag`, met by the selected vehicle.
    Object& zone(std::string tag) {
        Object& z = rt->active_scene()->create("TestZone" + std::to_string(++zones_));
        z.set_tag(std::move(tag));
        rt->add_component(z, "BoxZone");
        z.set_position({0, -500, 0});  // far from every route: only reports reach it
        rt->make_live(z);
        return z;
    }
    void enter(Object& z) { Physics::report(*rt, player(), z, 0); }
    void stay(Object& z) { Physics::report(*rt, player(), z, 1); }
    void leave(Object& z) { Physics::report(*rt, player(), z, 2); }

    int errors() const { return trace.count(" error "); }

  private:
    int zones_ = 0;
};

}  // namespace slog::test
