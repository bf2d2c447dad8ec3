// Terrains as the physics sees them: the shared height field of each terrain object, drawn as a
// mesh, with flat decals that draw the road, mud and water crisply over it.
#include "host/window/scene_view_parts.h"
#include "platform/terrain/terrain.h"

namespace slog {

using namespace sv;

namespace {

uint32_t g_terrain_version = 1;

}  // namespace

SceneView::TerrainData& SceneView::terrain_for(Object& o, const Value* vis, gfx::Vec3 size) {
    std::shared_ptr<const HeightField> field = terrain_of(o.runtime(), o);
    auto& slot = terrains_[field.get()];
    if (!slot) {
        slot = std::make_unique<TerrainData>();
        TerrainData& td = *slot;
        td.field = field;
        const HeightField& f = *field;
        gfx::Terrain& t = td.terrain;
        t.cell = f.cell;
        t.nx = f.nx;
        t.nz = f.nz;
        t.origin = g(f.origin);
        t.heights = f.heights;
        t.surface.resize(f.surface.size());
        for (std::size_t i = 0; i < f.surface.size(); ++i)
            t.surface[i] = static_cast<uint8_t>(f.surface[i]);
        t.version = g_terrain_version++;
        gfx::Vec3 p = t.origin;
        td.min = {p.x, p.y + f.min_height - 1, p.z};
        td.max = {p.x + f.width(), p.y + f.max_height, p.z + f.depth()};
        // Crisp roads, mud and water over the coarse grid: strips and discs that follow the
        // ground they lie on.
        for (auto& line : f.roads) {
            for (std::size_t s = 0; s + 1 < line.size(); ++s) {
                float ax = line[s].first, az = line[s].second;
                float bx = line[s + 1].first, bz = line[s + 1].second;
                float len = std::hypot(bx - ax, bz - az);
                if (len < 1e-3f) continue;
                float mx = (ax + bx) * 0.5f, mz = (az + bz) * 0.5f;
                float ha = f.height_at(ax, az), hb = f.height_at(bx, bz);
                float lift = std::max(f.height_at(mx, mz), (ha + hb) * 0.5f);
                gfx::Instance in;
                in.shape = gfx::Shape::Box;
                in.position = {mx, lift - 0.03f, mz};
                in.rotation =
                    yaw_q(std::atan2(bx - ax, bz - az)) * pitch_q(-std::atan2(hb - ha, len));
                in.scale = {kRoadWidth, 0.1f, len + 0.8f};
                in.color = kRoadColor;
                td.decals.push_back(in);
            }
        }
        for (const Disc& m : f.mud) {
            gfx::Instance in;
            in.shape = gfx::Shape::Cylinder;
            in.position = {m.x, f.height_at(m.x, m.z) + 0.015f, m.z};
            in.scale = {m.r * 2, 0.04f, m.r * 2};
            in.color = kMudColor;
            td.decals.push_back(in);
        }
        for (const Disc& wd : f.water) {
            gfx::Instance in;
            in.shape = gfx::Shape::Cylinder;
            // The water's face sits at the rim of its hollow.
            in.position = {wd.x, p.y + 0.03f, wd.z};
            in.scale = {wd.r * 2, 0.1f, wd.r * 2};
            in.color = kWaterColor;
            td.decals.push_back(in);
        }
    }
    (void)vis;
    (void)size;
    return *slot;
}

}  // namespace slog
