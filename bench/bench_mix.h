#pragma once
// The benchmark scene's mix of objects and the behaviours it runs, shared by the frame and the
// scale benchmarks. A block of 1,000 objects is a tree of depth 3 (10 roots, 200 children, 790
// leaves) with 200 adder behaviours, 100 toggler sequences, 50 trigger zones 4 units apart and
// one body that drives through them; tools/make_bench_scene.py writes one block as Frame.json.
#include <string>

#include "platform/engine/platform_classes.h"
#include "platform/engine/runtime.h"
#include "platform/physics/physics.h"

namespace slog::bench {

// Adds the frame time to a number and reads a child's position, every frame.
class BenchAdder : public Cloneable<BenchAdder, Behaviour> {
  public:
    static void describe(ClassBuilder<BenchAdder>& b) { b.field("child", &BenchAdder::child); }
    Ref<Object> child;
    double sum = 0;
    float x = 0;
    void update() override {
        sum += runtime().delta_time();
        x += child->position().x;
    }
};

// Loops "wait 0.5 s, toggle a leaf".
class BenchToggler : public Cloneable<BenchToggler, Behaviour> {
  public:
    static void describe(ClassBuilder<BenchToggler>& b) { b.field("leaf", &BenchToggler::leaf); }
    Ref<Object> leaf;
    void start() override { start_sequence(run(), "Toggle"); }
    Seq run() {
        for (;;) {
            co_await wait(0.5);
            leaf->set_active(!leaf->active_self());
        }
    }
};

// Keeps the body moving through the zones, and round again.
class BenchDriver : public Cloneable<BenchDriver, Behaviour> {
  public:
    static void describe(ClassBuilder<BenchDriver>& b) { b.field("speed", &BenchDriver::speed); }
    float speed = 20;
    Vec3 origin;
    void start() override { origin = object().position(); }
    void fixed_update() override {
        object().get<RigidBody>()->velocity = {0, 0, speed};
        if (object().position().z > 212) object().move_to(origin);
    }
};

inline const ClassRegistry& bench_classes() {
    static ClassRegistry reg = [] {
        ClassRegistry r;
        register_platform_classes(r);
        register_class<BenchAdder>(r, "BenchAdder");
        register_class<BenchToggler>(r, "BenchToggler");
        register_class<BenchDriver>(r, "BenchDriver");
        return r;
    }();
    return reg;
}

// A scene file of `blocks` blocks side by side, 1,000 m apart along X: the same tree, names and
// positions as make_bench_scene.py's within each block, the roots' names prefixed by the block.
inline std::string mix_scene_json(const std::string& name, int blocks) {
    auto num = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    auto vec = [&](double x, double y, double z) {
        return "[" + num(x) + ", " + num(y) + ", " + num(z) + "]";
    };
    std::string out = "{\"name\": \"" + name + "\", \"objects\": [\n";
    for (int b = 0; b < blocks; ++b) {
        const double bx = b * 1000.0;
        for (int r = 0; r < 10; ++r) {
            const std::string root = "B" + std::to_string(b) + "R" + std::to_string(r);
            if (b || r) out += ",\n";
            out += "{\"name\": \"" + root + "\", \"position\": " + vec(bx + r * 10, 0, 0) +
                   ", \"children\": [";
            for (int m = 0; m < 20; ++m) {
                const int idx = r * 20 + m;
                const std::string mid = root + "/M" + std::to_string(m);
                if (m) out += ",";
                out += "\n {\"name\": \"M" + std::to_string(m) +
                       "\", \"position\": " + vec(0, 0, m) +
                       ", \"components\": [{\"type\": \"BenchAdder\", \"fields\": {\"child\": \"" +
                       mid + "/L0\"}}";
                if (idx < 100)
                    out += ", {\"type\": \"BenchToggler\", \"fields\": {\"leaf\": \"" + mid +
                           "/L1\"}}";
                out += "], \"children\": [";
                const int leaves = idx < 190 ? 4 : 3;
                for (int l = 0; l < leaves; ++l) {
                    if (l) out += ", ";
                    const bool last = l == leaves - 1;
                    out += "{\"name\": \"L" + std::to_string(l) + "\", ";
                    if (last && idx >= 100 && idx < 150) {
                        // Zones on the last leaf of mids 100..149, at block x = 500.
                        const int zone = idx - 100;
                        out += "\"position\": " + vec(500 - r * 10, 0, 8 + zone * 4 - m) +
                               ", \"tag\": \"Zone\", \"components\": [{\"type\": \"BoxZone\", "
                               "\"fields\": {\"size\": [2, 2, 2]}}]}";
                    } else if (last && idx == 199) {
                        out += "\"position\": " + vec(500 - 90, 0, -19) +
                               ", \"tag\": \"Player\", \"components\": [{\"type\": "
                               "\"RigidBody\", \"fields\": {\"drag\": 0, \"size\": [1, 1, 1]}}, "
                               "{\"type\": \"BenchDriver\", \"fields\": {\"speed\": 20}}]}";
                    } else {
                        out += "\"position\": " + vec(l, 0, 0) + "}";
                    }
                }
                out += "]}";
            }
            out += "]}";
        }
    }
    return out + "\n]}\n";
}

}  // namespace slog::bench
