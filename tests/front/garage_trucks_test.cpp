// The trucks the garage sells, measured on the flat as each driving scene ships them: every one
// dearer than the last is faster and quicker to 40 km/h, none tips over when the throttle is
// released at top speed, and the garage's bars say so too.
#include <map>
#include <optional>

#include "mission/fixture.h"
#include "physics/fixture.h"
#include "platform/engine/scene_file.h"

namespace slog::test {
namespace {

constexpr int kTrucks = 4;
constexpr float kKmh = 1 / 3.6f;

struct Measured {
    float top = 0;                // m/s, the most it reaches on the flat
    std::optional<double> to_40;  // s from standstill to 40 km/h
    float least_up = 1;           // the chassis\' up axis at its lowest, throttle released
};

// Truck i of a scene file, driven flat out on a level road of its own.
Measured measure(const std::string& scene, int i) {
    Game g;  // only to read the scene file with every class
    auto doc = load_scene_file(*g.rt, scenes_dir() / (scene + ".json"), 0);
    Object* src = doc->find("Truck" + std::to_string(i));
    if (!src) throw std::runtime_error(scene + " has no Truck" + std::to_string(i));
    const auto& sb = *src->get<RigidBody>();
    const auto& sv = *src->get<VehicleController>();

    PhysWorld w;
    w.terrain(terrain_visual(1600, 0));
    Object& t = w.truck({0, 0, -780});
    RigidBody& b = w.body(t);
    b.mass = sb.mass, b.chassis = sb.chassis, b.wheel_radius = sb.wheel_radius;
    b.suspension = sb.suspension, b.wheel_base = sb.wheel_base, b.track = sb.track;
    b.stiffness = sb.stiffness, b.grip = sb.grip, b.size = sb.size;
    auto& vc = *t.get<VehicleController>();
    vc.acceleration = sv.acceleration, vc.max_speed = sv.max_speed, vc.turn_rate = sv.turn_rate;
    w.run(0.5);  // settled on its springs

    Measured m;
    w.rt->input().throttle = 1;
    // Flat out until it gains less than 2 cm/s in a second: its top speed, to a few cm/s.
    float second_ago = -1;
    for (int step = 0; step < 60 * 60; ++step) {
        w.rt->step(16667);
        float v = dot(b.velocity, t.forward());
        if (!m.to_40 && v >= 40 * kKmh) m.to_40 = step / 60.0;
        m.top = std::max(m.top, v);
        if (step % 60 == 59) {
            if (m.to_40 && v < second_ago + 0.02f) break;
            second_ago = v;
        }
    }
    // Released at top speed the engine brakes it hard: it must stay on its wheels.
    w.rt->input().throttle = 0;
    for (int step = 0; step < 60 * 5; ++step) {
        w.rt->step(16667);
        m.least_up = std::min(m.least_up, b.up.y);
    }
    return m;
}

// How far the garage card's bar of `stat` is filled for truck i.
float bar(Game& g, int i, const std::string& stat) {
    std::string path = "Turntable/Vehicle" + std::to_string(i) + "/Card/" + stat + "Bar/Fill";
    Object* fill = g.rt->find(path);
    if (!fill) throw std::runtime_error("Garage has no " + path);
    const Value* ui = fill->visual().find("ui");
    return static_cast<float>(ui->find("anchor")->as_array()[2].as_number());
}

// Every scene's trucks, measured once for the tests below.
const std::vector<Measured>& trucks_of(const std::string& scene) {
    static std::map<std::string, std::vector<Measured>> cache;
    auto& m = cache[scene];
    if (m.empty())
        for (int i = 0; i < kTrucks; ++i) m.push_back(measure(scene, i));
    return m;
}

TEST(GarageTrucks, EachDearerTruckIsFasterAndQuickerTo40InEveryScene) {
    // The stock truck of each scene as it always drove: missions at 16 m/s, hauls at 14.
    const std::pair<const char*, float> scenes[] = {{"SampleScene", 16}, {"TrailerMission", 14}};
    for (auto [scene, stock_top] : scenes) {
        SCOPED_TRACE(scene);
        const auto& m = trucks_of(scene);
        EXPECT_NEAR(m[0].top, stock_top, 1.0f);  // rolling resistance takes a little
        for (int i = 0; i < kTrucks; ++i) {
            SCOPED_TRACE("Truck" + std::to_string(i));
            ASSERT_TRUE(m[i].to_40.has_value()) << "never reached 40 km/h; top " << m[i].top / kKmh;
            EXPECT_GT(m[i].least_up, 0.9f) << "tipped over as the engine braked";
            if (i == 0) continue;
            EXPECT_GT(m[i].top, m[i - 1].top + 0.5f);
            EXPECT_LT(*m[i].to_40, *m[i - 1].to_40 - 0.05);
        }
    }
}

TEST(GarageTrucks, TheCardShowsEachTrucksNameAndBarsOrderedByPrice) {
    Game g;
    g.load("Garage");
    const auto& mission = trucks_of("SampleScene");
    std::vector<std::string> names;
    for (int i = 0; i < kTrucks; ++i) {
        SCOPED_TRACE("Vehicle" + std::to_string(i));
        auto* name = g.rt->find("Turntable/Vehicle" + std::to_string(i) + "/Card/Name");
        ASSERT_NE(name, nullptr);
        names.push_back(name->get<UIText>()->text());
        EXPECT_FALSE(names.back().empty());
        for (int k = 0; k < i; ++k) EXPECT_NE(names[k], names[i]);
        for (const char* stat : {"Speed", "Power", "Grip"}) {
            SCOPED_TRACE(stat);
            float share = bar(g, i, stat);
            EXPECT_GT(share, 0.3f);
            EXPECT_LE(share, 1.0f);
            if (i > 0) {
                EXPECT_GT(share, bar(g, i - 1, stat));
            }
        }
        // The speed bar is the top speed on the road, as a share of the fastest truck's.
        EXPECT_NEAR(bar(g, i, "Speed"), mission[i].top / mission.back().top, 0.03f);
    }
}

}  // namespace
}  // namespace slog::test
