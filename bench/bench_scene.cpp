// Main-thread CPU time of one window frame of the real game, up to (not including) the swap:
// the scene view built from the live runtime, then drawn, at 1280x720 on software GL. Beside
// it the empty frame, the floor of every frame. Run with SDL_VIDEODRIVER=offscreen where there
// is no display.
//   bench_scene [benchmark flags]
//   bench_scene --png=FILE     writes the level 4 frame to FILE and exits
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "host/autopilot.h"
#include "host/options.h"
#include "host/runner.h"
#include "host/setup.h"
#include "host/window/gl_loader.h"
#include "host/window/renderer.h"
#include "host/window/scene_view.h"
#include "host/window/window.h"
#include "platform/engine/components.h"
#include "progress/carried.h"

namespace {

using namespace slog;

constexpr int kW = 1280, kH = 720;

struct Game {
    gfx::Window window;
    gfx::Renderer renderer;
    std::unique_ptr<HostSetup> setup;
    std::unique_ptr<Runner> runner;
    SceneView view;
    bool ok = false;
};

// Mission level 4 (the factory yard), a few seconds into the drive: the intro is over, the
// driving controls are up and the truck is on its way along the route.
Game& game() {
    static std::unique_ptr<Game> g = [] {
        auto g = std::make_unique<Game>();
        gfx::WindowOptions o;
        o.width = kW, o.height = kH, o.hidden = true, o.vsync = false;
        std::string err;
        if (!g->window.open(o, &err) || !g->renderer.init(&err)) {
            std::fprintf(stderr, "bench_scene: %s\n", err.c_str());
            return g;
        }
        HostOptions ho;
        ho.assets = SLOG_ASSETS;
        g->setup = make_host_setup(ho);
        RunnerConfig cfg = g->setup->config;
        cfg.open_store = nullptr;  // a store in memory
        cfg.out = nullptr;
        g->runner = std::make_unique<Runner>(cfg);
        g->runner->launch();
        Runtime& rt = g->runner->runtime();
        // Past the splash, whose timer would otherwise load the menu over the level.
        g->runner->run_for(8'500'000);
        cfg.hooks.select(rt, "mission", 4);
        rt.load_scene("SampleScene");
        g->runner->run_for(3'000'000);
        Autopilot ap;
        g->runner->run_for(6'000'000, [&] { return ap.step(rt); });
        g->view.on_forget_terrain = [r = &g->renderer](const gfx::Terrain* t) {
            r->forget_terrain(t);
        };
        g->ok = rt.active_scene() && rt.active_scene()->name() == "SampleScene";
        if (!g->ok) std::fprintf(stderr, "bench_scene: SampleScene did not load\n");
        return g;
    }();
    return *g;
}

void BM_EmptyFrame(benchmark::State& state) {
    Game& g = game();
    if (!g.ok) {
        state.SkipWithError("no GL context or no game");
        return;
    }
    gfx::RenderFrame empty;
    for (auto _ : state) {
        g.renderer.draw(empty, kW, kH);
        gfx::gl::Flush();
    }
    gfx::gl::Finish();
}
BENCHMARK(BM_EmptyFrame);

void BM_SceneLevel4(benchmark::State& state) {
    Game& g = game();
    if (!g.ok) {
        state.SkipWithError("no GL context or no game");
        return;
    }
    Runtime& rt = g.runner->runtime();
    g.view.build(rt, kW, kH);
    g.renderer.draw(g.view.frame(), kW, kH);  // terrain meshes are uploaded once
    gfx::gl::Finish();
    for (auto _ : state) {
        g.view.build(rt, kW, kH);
        g.renderer.draw(g.view.frame(), kW, kH);
        gfx::gl::Flush();
    }
    gfx::gl::Finish();
    const gfx::RenderStats& s = g.renderer.stats();
    state.counters["draws"] = s.draw_calls;
    state.counters["tris"] = s.triangles;
    state.counters["instances"] = s.instances;
    state.counters["ui_verts"] = s.ui_vertices;
    state.SetLabel(std::to_string(g.view.frame().instances.size()) + " instances built, " +
                   std::to_string(g.view.frame().ui.size()) + " ui items");
}
BENCHMARK(BM_SceneLevel4);

// The scene view alone: what the integration adds on top of the renderer.
void BM_SceneViewBuild(benchmark::State& state) {
    Game& g = game();
    if (!g.ok) {
        state.SkipWithError("no GL context or no game");
        return;
    }
    Runtime& rt = g.runner->runtime();
    for (auto _ : state) {
        g.view.build(rt, kW, kH);
        benchmark::DoNotOptimize(g.view.frame().instances.data());
    }
}
BENCHMARK(BM_SceneViewBuild);

// The front-end screens and a parking yard, each drawn as the player sees it. They load their
// own scene into the one game, so they run after the level 4 benchmarks above.
void screen_frame(benchmark::State& state, const std::function<void(Runtime&, Runner&)>& go) {
    Game& g = game();
    if (!g.ok) {
        state.SkipWithError("no GL context or no game");
        return;
    }
    Runtime& rt = g.runner->runtime();
    go(rt, *g.runner);
    g.view.build(rt, kW, kH);
    g.renderer.draw(g.view.frame(), kW, kH);
    gfx::gl::Finish();
    for (auto _ : state) {
        g.view.build(rt, kW, kH);
        g.renderer.draw(g.view.frame(), kW, kH);
        gfx::gl::Flush();
    }
    gfx::gl::Finish();
    state.SetLabel(rt.active_scene()->name() + ": " +
                   std::to_string(g.view.frame().instances.size()) + " instances, " +
                   std::to_string(g.view.frame().ui.size()) + " ui items");
}

void load(Runtime& rt, Runner& r, const char* scene) {
    rt.load_scene(scene);
    r.run_for(1'200'000);
}

void press_tagged(Runtime& rt, Runner& r, const char* tag) {
    if (Object* o = rt.find_tagged(tag))
        if (auto* b = o->get<Button>()) b->press();
    r.run_for(100'000);
}

void BM_ScreenMainMenu(benchmark::State& state) {
    screen_frame(state, [](Runtime& rt, Runner& r) {
        rt.prefs().set_int("Policy0", 1);
        load(rt, r, "MainMenu");
    });
}
BENCHMARK(BM_ScreenMainMenu);

void BM_ScreenGarage(benchmark::State& state) {
    screen_frame(state, [](Runtime& rt, Runner& r) { load(rt, r, "Garage"); });
}
BENCHMARK(BM_ScreenGarage);

void BM_ScreenModeSelection(benchmark::State& state) {
    screen_frame(state, [](Runtime& rt, Runner& r) { load(rt, r, "Mode Selection"); });
}
BENCHMARK(BM_ScreenModeSelection);

void BM_ScreenMissionLevels(benchmark::State& state) {
    screen_frame(state, [](Runtime& rt, Runner& r) {
        load(rt, r, "Mode Selection");
        press_tagged(rt, r, "MissionMode");
    });
}
BENCHMARK(BM_ScreenMissionLevels);

void BM_ScreenParkingLevels(benchmark::State& state) {
    screen_frame(state, [](Runtime& rt, Runner& r) {
        load(rt, r, "Mode Selection");
        press_tagged(rt, r, "ParkingMode");
    });
}
BENCHMARK(BM_ScreenParkingLevels);

// Parking level 4 (the dogleg), a few seconds down its lane.
void BM_ScreenParkingLevel(benchmark::State& state) {
    screen_frame(state, [](Runtime& rt, Runner& r) {
        carried(rt).parking_level = 3;
        load(rt, r, "ParkingMode");
        Autopilot ap;
        r.run_for(3'000'000, [&] { return ap.step(rt); });
    });
}
BENCHMARK(BM_ScreenParkingLevel);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--png=", 6) == 0) {
            Game& g = game();
            if (!g.ok) return 1;
            g.view.build(g.runner->runtime(), kW, kH);
            g.renderer.draw(g.view.frame(), kW, kH);
            std::string err;
            if (!g.window.screenshot_png(argv[i] + 6, &err)) {
                std::fprintf(stderr, "%s\n", err.c_str());
                return 1;
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
