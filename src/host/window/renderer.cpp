/*
 * Draws a frame's scene with OpenGL: terrain first, then instanced shapes, opaque before
 * see-through, then the UI on top. init() creates the programs, shape meshes, UI buffers and glyph
 * atlas, and draw() draws nothing until it has succeeded. Terrain meshes are cached by address and
 * a key, rebuilt when the key changes, and their buffers are refilled only when the chunk layout
 * differs from the one last uploaded. The scratch vectors in Impl carry data between the steps of
 * a draw and hold nothing meaningful from one frame to the next.
 */
#include "host/window/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "host/window/gl_loader.h"
#include "host/window/meshes.h"
#include "host/window/shaders.h"
#include "host/window/ui_batch.h"

namespace slog::gfx {

namespace {

// Terrain meshes not drawn for this many frames are freed.
constexpr uint64_t kTerrainIdleFrames = 600;
// Instances smaller than this many pixels (radius) are skipped; below the second figure they
// use the low-poly mesh.
constexpr float kCullPixels = 0.6f;
constexpr float kLowDetailPixels = 30.0f;
// Floats per instance in the stream: position 3, rotation 4, scale 3, colour 4.
constexpr int kInstanceFloats = 14;

// With a buffer bound, GL takes the pointer argument as a byte offset into it.
const void* offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// Frustum planes (a, b, c, d) with inward normals, from a view-projection matrix.
struct Frustum {
    std::array<Vec4, 6> planes;

    // A point is in view when -w <= x <= w in clip space, and likewise for y and z. Each half is
    // one plane: x >= -w is row 3 plus row 0, x <= w is row 3 minus row 0.
    explicit Frustum(const Mat4& m) {
        auto row = [&](int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
        Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        auto add = [](Vec4 a, Vec4 b, float s) {
            return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
        };
        planes = {add(r3, r0, 1),  add(r3, r0, -1), add(r3, r1, 1),
                  add(r3, r1, -1), add(r3, r2, 1),  add(r3, r2, -1)};
        for (Vec4& p : planes) {
            // Unit normals turn the plane sums into world distances, which sphere() compares with
            // a radius.
            float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            if (l > 0) p = {p.x / l, p.y / l, p.z / l, p.w / l};
        }
    }
    // Rejects only a sphere wholly behind one plane; one just outside a corner of the view may
    // still pass, which costs a draw but drops nothing visible.
    bool sphere(Vec3 c, float r) const {
        for (const Vec4& p : planes) {
            if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
        }
        return true;
    }
    bool box(Vec3 lo, Vec3 hi) const {
        for (const Vec4& p : planes) {
            // The box corner furthest along the plane's normal; if even that lies behind, the
            // whole box does.
            Vec3 v{p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z};
            if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
        }
        return true;
    }
};

}  // namespace

// Holds plain GL names, which destroying the struct does not delete; shutdown() does that and
// needs the GL context to be current.
struct Renderer::Impl {
    struct ShapeMesh {
        gl::GLuint vao = 0, vbo = 0, ebo = 0;
        gl::GLsizei index_count = 0;
    };
    struct TerrainEntry {
        gl::GLuint vao = 0, vbo = 0, ebo = 0;
        size_t ebo_capacity = 0;  // bytes
        uint64_t key = 0;
        uint64_t last_frame = 0;
        float cell = 1;
        // The whole height field's vertices; the GL buffer holds only those the current
        // layout uses, in first-use order. Software GL shades vertices in batches that share
        // little across a grid's rows, so a compact buffer shades each used vertex about once.
        TerrainMesh mesh;
        // What the index buffer holds: each chunk's step, negated when it was culled. The
        // indices depend on nothing else, so an unchanged layout draws last frame's buffer.
        std::vector<int> drawn_steps;
        gl::GLsizei index_count = 0;
    };

    // By the number of lamps they light with; built when first needed (none and the most at
    // init, so a shader that cannot build fails there).
    LitProgram terrain_program[kMaxPointLights + 1], instance_program[kMaxPointLights + 1];
    UiProgram ui_program;
    std::array<std::array<ShapeMesh, kShapeDetails>, kShapeCount> shapes;
    gl::GLuint instance_vbo = 0;
    size_t instance_capacity = 0;  // bytes
    gl::GLuint ui_vao = 0, ui_vbo = 0, ui_ebo = 0, atlas = 0;
    size_t ui_capacity = 0;  // bytes
    size_t ui_quads = 0;     // quads the index buffer holds
    // The address only finds the entry; whether it still fits the terrain is decided by its key.
    std::unordered_map<const Terrain*, TerrainEntry> terrains;
    uint64_t frame = 0;

    // The vectors from here on are scratch space, kept as members so their capacity is reused.
    // order serves the lamps first and the instances later in the same draw.
    std::vector<float> instance_data;
    std::vector<UiVertex> ui_vertices;
    std::vector<int> order;
    std::vector<uint8_t> buckets;
    std::vector<int> terrain_steps;
    std::vector<uint32_t> terrain_indices;
    std::vector<uint32_t> terrain_remap;  // height-field vertex -> compact slot + 1, 0 unused
    std::vector<TerrainVertex> terrain_vertices;

    // Renumbers `terrain_indices` to the vertices they use, in first-use order, gathering those
    // vertices into `terrain_vertices`. The triangles and their corner order stay as they were.
    void compact_terrain(const TerrainMesh& m) {
        // Storing slot + 1 lets a zero fill mean unused. Indices 40, 7, 40 become 0, 1, 0, with
        // vertices 40 and 7 gathered in that order.
        terrain_remap.assign(m.vertices.size(), 0);
        terrain_vertices.clear();
        for (uint32_t& i : terrain_indices) {
            uint32_t& slot = terrain_remap[i];
            if (slot == 0) {
                terrain_vertices.push_back(m.vertices[i]);
                slot = static_cast<uint32_t>(terrain_vertices.size());
            }
            i = slot - 1;
        }
    }

    // Frees the GL objects but leaves the map entry, which the caller must erase or discard.
    void free_terrain(TerrainEntry& e) {
        gl::DeleteVertexArrays(1, &e.vao);
        gl::DeleteBuffers(1, &e.vbo);
        gl::DeleteBuffers(1, &e.ebo);
    }

    // Which terrain a mesh was built from: the object's serial (a new Terrain at a freed
    // one's address gets a new one), its version (bumped on edits) and its grid's placement.
    static uint64_t terrain_key(const Terrain& t) {
        uint64_t h = 1469598103934665603ULL;
        auto mix = [&](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            // Mixes every byte in turn. Heights and surfaces are not hashed, so editing them shows
            // only once the version changes.
            for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
        };
        uint64_t serial = t.serial.value();
        mix(&serial, sizeof serial);
        mix(&t.origin, sizeof t.origin);
        mix(&t.cell, sizeof t.cell);
        mix(&t.nx, sizeof t.nx);
        mix(&t.nz, sizeof t.nz);
        mix(&t.version, sizeof t.version);
        return h;
    }

    TerrainEntry* terrain_mesh(const Terrain* t) {
        uint64_t key = terrain_key(*t);
        auto it = terrains.find(t);
        // The returned pointer survives later insertions, as unordered_map does not move its
        // elements, but not the erasing of its entry.
        if (it != terrains.end() && it->second.key == key) return &it->second;
        if (it != terrains.end()) {
            free_terrain(it->second);
            terrains.erase(it);
        }
        TerrainEntry e;
        e.key = key;
        e.cell = t->cell;
        e.mesh = build_terrain_mesh(*t);
        // The vertex array records each attribute's buffer and the element buffer bound while it
        // is active, so drawing needs only the vertex array. No storage is allocated here:
        // drawn_steps starts empty and differs from the layout of a mesh with chunks, so the first
        // draw uploads.
        gl::GenVertexArrays(1, &e.vao);
        gl::GenBuffers(1, &e.vbo);
        gl::GenBuffers(1, &e.ebo);
        gl::BindVertexArray(e.vao);
        gl::BindBuffer(gl::kArrayBuffer, e.vbo);
        gl::BindBuffer(gl::kElementArrayBuffer, e.ebo);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, gl::kFloat, 0, sizeof(TerrainVertex), offset(0));
        gl::EnableVertexAttribArray(1);
        // The four normal bytes follow the 12 bytes of position, and the colour with its shine
        // follows at 16. The 1 asks for scaling to -1 to 1, or 0 to 1 for the unsigned colours.
        gl::VertexAttribPointer(1, 4, gl::kByte, 1, sizeof(TerrainVertex), offset(12));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 4, gl::kUnsignedByte, 1, sizeof(TerrainVertex), offset(16));
        gl::BindVertexArray(0);
        return &terrains.emplace(t, std::move(e)).first->second;
    }

    const LitProgram& terrain_for(int lamps) {
        LitProgram& p = terrain_program[lamps];
        // Built on first use. If that fails, the lamps are dropped for this pass and the program
        // without lamps, which init() insists on, is used.
        if (!p.id && !build_terrain_program(lamps, &p, nullptr)) return terrain_program[0];
        return p;
    }
    const LitProgram& instance_for(int lamps) {
        LitProgram& p = instance_program[lamps];
        if (!p.id && !build_instance_program(lamps, &p, nullptr)) return instance_program[0];
        return p;
    }

    void set_lit_uniforms(const LitProgram& u, const Mat4& view_proj, const RenderFrame& f,
                          const float* point_pos, const float* point_color, int points) {
        gl::UseProgram(u.id);
        const Lighting& l = f.lighting;
        Vec3 sun_dir = normalize(l.sun_dir);
        if (length(sun_dir) == 0) sun_dir = {0, -1, 0};
        gl::UniformMatrix4fv(u.view_proj, 1, 0, view_proj.m);
        gl::Uniform3f(u.sun_dir, sun_dir.x, sun_dir.y, sun_dir.z);
        gl::Uniform3f(u.sun, l.sun.r, l.sun.g, l.sun.b);
        gl::Uniform3f(u.ambient, l.ambient.r, l.ambient.g, l.ambient.b);
        gl::Uniform3f(u.fog, l.fog.r, l.fog.g, l.fog.b);
        gl::Uniform2f(u.fog_range, l.fog_start, l.fog_end);
        gl::Uniform3f(u.camera, f.camera.position.x, f.camera.position.y, f.camera.position.z);
        // A negative location means the program has no lamp uniforms, which can happen when the
        // lampless fallback stands in.
        if (points > 0 && u.point_pos >= 0) {
            gl::Uniform4fv(u.point_pos, points, point_pos);
            gl::Uniform3fv(u.point_color, points, point_color);
        }
    }
};

Renderer::Renderer() = default;

Renderer::~Renderer() = default;

bool Renderer::init(std::string* err, std::span<const FontFiles> fonts, std::string* font_problem) {
    if (!gl::loaded() && !gl::load(err)) return false;
    // The font lives outside Impl and survives shutdown(), so a second init() does not load it
    // again.
    if (!font_.ready()) {
        std::vector<FontFiles> system = FontAtlas::system_files();
        if (!font_.load_first(fonts.empty() ? system : fonts, font_problem, err)) return false;
    }
    // Comes after the GL and font checks, so a failure there leaves an earlier set-up in place,
    // and before any new objects are made.
    shutdown();
    const char* name = reinterpret_cast<const char*>(gl::GetString(gl::kRenderer));
    std::string renderer = name ? name : "";
    software_ = renderer.find("llvmpipe") != std::string::npos ||
                renderer.find("softpipe") != std::string::npos ||
                renderer.find("SwiftShader") != std::string::npos;
    // No error exceeds infinity, so on a software renderer terrain_chunk_step() keeps the step
    // chosen by distance alone. Otherwise steps are refined while the shape is more than 2 pixels
    // off.
    terrain_tolerance_ = software_ ? std::numeric_limits<float>::infinity() : 2.0f;
    auto impl = std::make_unique<Impl>();
    bool built = build_ui_program(&impl->ui_program, err);
    for (int lamps : {0, kMaxPointLights}) {
        built = built && build_terrain_program(lamps, &impl->terrain_program[lamps], err) &&
                build_instance_program(lamps, &impl->instance_program[lamps], err);
    }
    if (!built) {
        // shutdown() works on impl_, so the half-built state is handed over to have its objects
        // deleted. GL ignores deleting name 0, so the parts not yet created do no harm.
        impl_ = std::move(impl);
        shutdown();
        return false;
    }

    gl::GenBuffers(1, &impl->instance_vbo);
    // One counter walks all pairs: with two details, s = 5 is shape 2 at detail 1.
    for (int s = 0; s < kShapeCount * kShapeDetails; ++s) {
        Mesh mesh = make_shape_mesh(static_cast<Shape>(s / kShapeDetails), s % kShapeDetails);
        Impl::ShapeMesh& m = impl->shapes[s / kShapeDetails][s % kShapeDetails];
        gl::GenVertexArrays(1, &m.vao);
        gl::GenBuffers(1, &m.vbo);
        gl::GenBuffers(1, &m.ebo);
        gl::BindVertexArray(m.vao);
        gl::BindBuffer(gl::kArrayBuffer, m.vbo);
        gl::BufferData(gl::kArrayBuffer, mesh.vertices.size() * sizeof(MeshVertex),
                       mesh.vertices.data(), gl::kStaticDraw);
        gl::BindBuffer(gl::kElementArrayBuffer, m.ebo);
        gl::BufferData(gl::kElementArrayBuffer, mesh.indices.size() * sizeof(uint16_t),
                       mesh.indices.data(), gl::kStaticDraw);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, gl::kFloat, 0, sizeof(MeshVertex), offset(0));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, gl::kFloat, 0, sizeof(MeshVertex), offset(12));
        // Attributes 2 to 5 advance once per instance instead of once per vertex. Their pointers
        // are set in draw(), because the offset depends on the bucket.
        for (gl::GLuint a = 2; a <= 5; ++a) {
            gl::EnableVertexAttribArray(a);
            gl::VertexAttribDivisor(a, 1);
        }
        m.index_count = static_cast<gl::GLsizei>(mesh.indices.size());
    }
    gl::BindVertexArray(0);

    gl::GenVertexArrays(1, &impl->ui_vao);
    gl::GenBuffers(1, &impl->ui_vbo);
    gl::GenBuffers(1, &impl->ui_ebo);
    gl::BindVertexArray(impl->ui_vao);
    gl::BindBuffer(gl::kArrayBuffer, impl->ui_vbo);
    gl::BindBuffer(gl::kElementArrayBuffer, impl->ui_ebo);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, gl::kFloat, 0, sizeof(UiVertex), offset(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, gl::kFloat, 0, sizeof(UiVertex), offset(8));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, gl::kUnsignedByte, 1, sizeof(UiVertex), offset(16));
    gl::BindVertexArray(0);

    gl::GenTextures(1, &impl->atlas);
    gl::BindTexture(gl::kTexture2d, impl->atlas);
    // Atlas rows are one byte per pixel; the default alignment of 4 would misread rows whose width
    // is not a multiple of 4.
    gl::PixelStorei(gl::kUnpackAlignment, 1);
    gl::TexImage2D(gl::kTexture2d, 0, static_cast<gl::GLint>(gl::kR8), font_.width(),
                   font_.height(), 0, gl::kRed, gl::kUnsignedByte, font_.pixels().data());
    gl::TexParameteri(gl::kTexture2d, gl::kTextureMinFilter, gl::kLinear);
    gl::TexParameteri(gl::kTexture2d, gl::kTextureMagFilter, gl::kLinear);
    gl::TexParameteri(gl::kTexture2d, gl::kTextureWrapS, gl::kClampToEdge);
    gl::TexParameteri(gl::kTexture2d, gl::kTextureWrapT, gl::kClampToEdge);

    if (gl::GetError() != gl::kNoError) {
        impl_ = std::move(impl);
        shutdown();
        if (err) *err = "GL error while creating renderer objects";
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

void Renderer::shutdown() {
    // Nothing built means nothing to free, which lets init() call this unconditionally.
    if (!impl_) return;
    Impl& r = *impl_;
    for (auto& [t, e] : r.terrains) r.free_terrain(e);
    for (auto& details : r.shapes) {
        for (auto& m : details) {
            gl::DeleteVertexArrays(1, &m.vao);
            gl::DeleteBuffers(1, &m.vbo);
            gl::DeleteBuffers(1, &m.ebo);
        }
    }
    gl::DeleteBuffers(1, &r.instance_vbo);
    gl::DeleteVertexArrays(1, &r.ui_vao);
    gl::DeleteBuffers(1, &r.ui_vbo);
    gl::DeleteBuffers(1, &r.ui_ebo);
    gl::DeleteTextures(1, &r.atlas);
    // Lamp counts that were never needed still have id 0, which DeleteProgram ignores.
    for (int lamps = 0; lamps <= kMaxPointLights; ++lamps) {
        gl::DeleteProgram(r.terrain_program[lamps].id);
        gl::DeleteProgram(r.instance_program[lamps].id);
    }
    gl::DeleteProgram(r.ui_program.id);
    impl_.reset();
}

void Renderer::forget_terrain(const Terrain* terrain) {
    if (!impl_) return;
    auto it = impl_->terrains.find(terrain);
    if (it == impl_->terrains.end()) return;
    // The names must be freed before the entry holding them goes. If the terrain is drawn again,
    // its mesh is built anew.
    impl_->free_terrain(it->second);
    impl_->terrains.erase(it);
}

void Renderer::draw(const RenderFrame& f, int w, int h) {
    stats_ = {};
    if (!impl_ || w <= 0 || h <= 0) return;
    Impl& r = *impl_;
    ++r.frame;

    gl::Viewport(0, 0, w, h);
    // Clearing obeys both the scissor box and the depth mask, so a leftover of either could leave
    // parts of the last frame.
    gl::Disable(gl::kScissorTest);
    gl::DepthMask(1);
    gl::ClearColor(f.lighting.sky.r, f.lighting.sky.g, f.lighting.sky.b, 1);
    gl::Clear(gl::kColorBufferBit | gl::kDepthBufferBit);

    const Camera& cam = f.camera;
    // Keeps the depth range positive and non-empty: a near of 0 becomes 0.001, and far is at least
    // twice near.
    float near = std::max(cam.near, 1e-3f), far = std::max(cam.far, near * 2);
    Mat4 view_proj = perspective(cam.fov_deg, static_cast<float>(w) / h, near, far) *
                     view_from(cam.position, cam.rotation);
    Frustum frustum(view_proj);
    // Pixels per unit of size at distance 1, for level-of-detail choices.
    const float pixels_per_unit =
        0.5f * h / std::tan(std::max(cam.fov_deg, 1.0f) * 3.14159265f / 360);

    // Nearest lamps first, weighted by reach, so a long tunnel keeps the ones around the camera.
    int points = 0;
    float point_pos[kMaxPointLights * 4], point_color[kMaxPointLights * 3];
    {
        const auto& pl = f.lighting.points;
        r.order.resize(pl.size());
        for (size_t i = 0; i < pl.size(); ++i) r.order[i] = static_cast<int>(i);
        // The distance to the edge of a lamp's reach, negative inside it: a lamp 30 away with
        // range 25 scores 5 and goes before one 10 away with range 2, which scores 8.
        auto score = [&](int i) { return length(pl[i].position - cam.position) - pl[i].range; };
        size_t keep = std::min<size_t>(pl.size(), kMaxPointLights);
        std::partial_sort(r.order.begin(), r.order.begin() + keep, r.order.end(),
                          [&](int a, int b) { return score(a) < score(b); });
        for (size_t k = 0; k < keep; ++k) {
            const PointLight& p = pl[r.order[k]];
            if (p.range <= 0) continue;
            point_pos[points * 4 + 0] = p.position.x;
            point_pos[points * 4 + 1] = p.position.y;
            point_pos[points * 4 + 2] = p.position.z;
            point_pos[points * 4 + 3] = p.range;
            point_color[points * 3 + 0] = p.color.r;
            point_color[points * 3 + 1] = p.color.g;
            point_color[points * 3 + 2] = p.color.b;
            ++points;
        }
    }

    // Set anew each frame, since the UI pass at the end turns the depth test and culling off.
    // Clockwise is the winding the meshes are built for.
    gl::Enable(gl::kDepthTest);
    gl::DepthFunc(gl::kLequal);
    gl::Enable(gl::kCullFace);
    gl::CullFace(gl::kBack);
    gl::FrontFace(gl::kCw);
    gl::Disable(gl::kBlend);

    // Terrain.
    if (!f.terrains.empty()) {
        // Once for all terrains: their vertices are in world space already, so nothing in the
        // uniforms differs between them.
        r.set_lit_uniforms(r.terrain_for(points), view_proj, f, point_pos, point_color, points);
        for (const Terrain* t : f.terrains) {
            if (!t) continue;
            Impl::TerrainEntry* e = r.terrain_mesh(t);
            // Marked before anything can skip the terrain, so the idle sweep below does not free a
            // mesh that is still listed.
            e->last_frame = r.frame;
            const TerrainMesh& m = e->mesh;
            if (m.chunks.empty()) continue;
            // Detail by distance for every chunk (hidden ones too: their visible neighbours
            // match edges against them), then the visible ones' triangles in one draw.
            r.terrain_steps.resize(m.chunks.size());
            for (size_t c = 0; c < m.chunks.size(); ++c) {
                const TerrainChunk& ch = m.chunks[c];
                Vec3 p = cam.position;
                // The closest point of the chunk's box; with the camera inside, it is the camera
                // itself, the distance is 0 and the step is 1.
                Vec3 nearest{std::clamp(p.x, ch.min.x, ch.max.x),
                             std::clamp(p.y, ch.min.y, ch.max.y),
                             std::clamp(p.z, ch.min.z, ch.max.z)};
                r.terrain_steps[c] = terrain_chunk_step(ch, length(nearest - p), e->cell,
                                                        pixels_per_unit, terrain_tolerance_);
            }
            // Culled chunks keep their step (negated): visible neighbours match edges to it.
            int visible = 0;
            for (size_t c = 0; c < m.chunks.size(); ++c) {
                if (frustum.box(m.chunks[c].min, m.chunks[c].max)) {
                    ++visible;
                } else {
                    // Steps are at least 1, so the sign is free to carry visibility.
                    r.terrain_steps[c] = -r.terrain_steps[c];
                }
            }
            stats_.terrain_chunks += visible;
            // The signs take part too, so a chunk entering or leaving view rebuilds the buffers,
            // while a camera move that changes no step or visibility reuses them.
            if (r.terrain_steps != e->drawn_steps) {
                r.terrain_indices.clear();
                auto step_at = [&](int x, int z) {
                    bool inside = x >= 0 && z >= 0 && x < m.chunks_x && z < m.chunks_z;
                    return inside ? std::abs(r.terrain_steps[z * m.chunks_x + x]) : 0;
                };
                for (int cz = 0; cz < m.chunks_z; ++cz) {
                    for (int cx = 0; cx < m.chunks_x; ++cx) {
                        int c = cz * m.chunks_x + cx;
                        if (r.terrain_steps[c] < 0) continue;
                        const int around[4] = {step_at(cx - 1, cz), step_at(cx + 1, cz),
                                               step_at(cx, cz - 1), step_at(cx, cz + 1)};
                        terrain_chunk_indices(m, c, r.terrain_steps[c], around, &r.terrain_indices);
                    }
                }
                r.compact_terrain(m);
                // The element buffer binding belongs to the vertex array, so this must be bound
                // before the index upload below; the array buffer is separate state and is bound
                // by hand.
                gl::BindVertexArray(e->vao);
                gl::BindBuffer(gl::kArrayBuffer, e->vbo);
                gl::BufferData(gl::kArrayBuffer, r.terrain_vertices.size() * sizeof(TerrainVertex),
                               r.terrain_vertices.data(), gl::kDynamicDraw);
                size_t bytes = r.terrain_indices.size() * sizeof(uint32_t);
                // Grows by half or to the need, whichever is more: 1000 bytes facing 1100 become
                // 1500. It does not shrink.
                if (bytes > e->ebo_capacity)
                    e->ebo_capacity = std::max(bytes, e->ebo_capacity * 3 / 2);
                gl::BufferData(gl::kElementArrayBuffer, e->ebo_capacity, nullptr, gl::kStreamDraw);
                if (bytes > 0)
                    gl::BufferSubData(gl::kElementArrayBuffer, 0, bytes, r.terrain_indices.data());
                e->drawn_steps = r.terrain_steps;
                e->index_count = static_cast<gl::GLsizei>(r.terrain_indices.size());
            } else {
                gl::BindVertexArray(e->vao);
            }
            if (e->index_count == 0) continue;
            gl::DrawElements(gl::kTriangles, e->index_count, gl::kUnsignedInt, nullptr);
            ++stats_.draw_calls;
            stats_.triangles += e->index_count / 3;
        }
    }
    // Free meshes of terrains that stopped showing up.
    for (auto it = r.terrains.begin(); it != r.terrains.end();) {
        // A terrain last drawn in frame 100 goes in frame 701.
        if (r.frame - it->second.last_frame > kTerrainIdleFrames) {
            r.free_terrain(it->second);
            it = r.terrains.erase(it);
        } else {
            ++it;
        }
    }

    // Instances: cull, pick a mesh detail by on-screen size, bucket by opaque / see-through,
    // shape and detail, stream them in one buffer and draw each bucket instanced.
    if (!f.instances.empty()) {
        constexpr int kBuckets = 2 * kShapeCount * kShapeDetails;
        // For a counting sort: start[b + 1] first counts bucket b, then the running sum makes
        // start[b] its first slot. Counts 3, 0, 2 give starts 0, 3, 3 and an end of 5.
        std::array<int, kBuckets + 1> start{};
        r.order.clear();
        r.buckets.clear();
        for (size_t i = 0; i < f.instances.size(); ++i) {
            const Instance& in = f.instances[i];
            if (static_cast<int>(in.shape) >= kShapeCount || in.color.a <= 0) continue;
            // Half the diagonal of the scaled unit box, which encloses every shape at any
            // rotation.
            float radius = 0.5f * length(in.scale);
            if (!frustum.sphere(in.position, radius)) continue;
            // At 540 pixels per unit, a radius of 0.5 at distance 100 covers 2.7 pixels: enough to
            // draw, with the low-poly mesh. The floor avoids dividing by zero at the camera.
            float on_screen =
                radius * pixels_per_unit / std::max(length(in.position - cam.position), 1e-3f);
            if (on_screen < kCullPixels) continue;
            int detail = on_screen < kLowDetailPixels ? 1 : 0;
            int pass = in.color.a < 0.999f ? 1 : 0;
            // The pass weighs most, so all opaque buckets come before the see-through ones; the
            // drawing loop takes this number apart again.
            int b = (pass * kShapeCount + static_cast<int>(in.shape)) * kShapeDetails + detail;
            r.order.push_back(static_cast<int>(i));
            r.buckets.push_back(static_cast<uint8_t>(b));
            ++start[b + 1];
        }
        for (int b = 0; b < kBuckets; ++b) start[b + 1] += start[b];
        // The next free slot of each bucket. It is a copy because start must still mark the bucket
        // ranges when drawing.
        std::array<int, kBuckets> fill{};
        for (int b = 0; b < kBuckets; ++b) fill[b] = start[b];
        r.instance_data.resize(r.order.size() * kInstanceFloats);
        for (size_t n = 0; n < r.order.size(); ++n) {
            const Instance& in = f.instances[r.order[n]];
            float* d =
                &r.instance_data[static_cast<size_t>(fill[r.buckets[n]]++) * kInstanceFloats];
            // Position 3, unit rotation 4, scale 3, colour 4: the layout the shader reads.
            const Quat& q = in.rotation;
            float ql = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            // A zero rotation cannot be normalised and falls back to a default Quat.
            Quat unit = ql > 0 ? Quat{q.x / ql, q.y / ql, q.z / ql, q.w / ql} : Quat{};
            // Copying whole members relies on their floats lying in a row. The float offsets 0, 3,
            // 7 and 10 are the bytes 0, 12, 28 and 40 set as attribute pointers below.
            std::memcpy(d, &in.position, 3 * sizeof(float));
            std::memcpy(d + 3, &unit, 4 * sizeof(float));
            std::memcpy(d + 7, &in.scale, 3 * sizeof(float));
            std::memcpy(d + 10, &in.color, 4 * sizeof(float));
        }
        stats_.instances = static_cast<int>(r.order.size());
        size_t bytes = r.instance_data.size() * sizeof(float);
        gl::BindBuffer(gl::kArrayBuffer, r.instance_vbo);
        // Always re-specify (orphan) the storage so the driver never waits on last frame's.
        r.instance_capacity = std::max(bytes, r.instance_capacity);
        gl::BufferData(gl::kArrayBuffer, r.instance_capacity, nullptr, gl::kStreamDraw);
        if (bytes > 0) gl::BufferSubData(gl::kArrayBuffer, 0, bytes, r.instance_data.data());

        r.set_lit_uniforms(r.instance_for(points), view_proj, f, point_pos, point_color, points);
        constexpr gl::GLsizei stride = kInstanceFloats * sizeof(float);
        bool blending = false;
        for (int b = 0; b < kBuckets; ++b) {
            int count = start[b + 1] - start[b];
            if (count == 0) continue;
            if (b >= kBuckets / 2 && !blending) {
                // See-through buckets: blend over what is there, keep the depth.
                blending = true;
                gl::Enable(gl::kBlend);
                gl::BlendFuncSeparate(gl::kSrcAlpha, gl::kOneMinusSrcAlpha, gl::kOne,
                                      gl::kOneMinusSrcAlpha);
                // With depth writes off, see-through shapes do not hide each other, while the
                // depth test still hides them behind opaque ones.
                gl::DepthMask(0);
            }
            int shape = (b / kShapeDetails) % kShapeCount, detail = b % kShapeDetails;
            const Impl::ShapeMesh& m = r.shapes[shape][detail];
            gl::BindVertexArray(m.vao);
            // Each bucket starts at its own place in the shared buffer, so the pointers are moved
            // there. They take the bound array buffer, which is still instance_vbo: binding a
            // vertex array does not change it.
            size_t base = static_cast<size_t>(start[b]) * stride;
            gl::VertexAttribPointer(2, 3, gl::kFloat, 0, stride, offset(base));
            gl::VertexAttribPointer(3, 4, gl::kFloat, 0, stride, offset(base + 12));
            gl::VertexAttribPointer(4, 3, gl::kFloat, 0, stride, offset(base + 28));
            gl::VertexAttribPointer(5, 4, gl::kFloat, 0, stride, offset(base + 40));
            gl::DrawElementsInstanced(gl::kTriangles, m.index_count, gl::kUnsignedShort, nullptr,
                                      count);
            ++stats_.draw_calls;
            stats_.triangles += m.index_count / 3 * count;
        }
        gl::DepthMask(1);
    }

    // UI on top, in list order.
    if (!f.ui.empty()) {
        build_ui(f.ui, font_, &r.ui_vertices);
        if (!r.ui_vertices.empty()) {
            // Without the depth test a later quad covers an earlier one, which gives the list
            // order.
            gl::Disable(gl::kDepthTest);
            gl::Disable(gl::kCullFace);
            gl::Enable(gl::kBlend);
            gl::BlendFuncSeparate(gl::kSrcAlpha, gl::kOneMinusSrcAlpha, gl::kOne,
                                  gl::kOneMinusSrcAlpha);
            gl::UseProgram(r.ui_program.id);
            Mat4 proj = ortho_pixels(static_cast<float>(w), static_cast<float>(h));
            gl::UniformMatrix4fv(r.ui_program.proj, 1, 0, proj.m);
            gl::Uniform1i(r.ui_program.atlas, 0);
            gl::ActiveTexture(gl::kTexture0);
            gl::BindTexture(gl::kTexture2d, r.atlas);
            size_t bytes = r.ui_vertices.size() * sizeof(UiVertex);
            gl::BindBuffer(gl::kArrayBuffer, r.ui_vbo);
            if (bytes > r.ui_capacity) r.ui_capacity = std::max(bytes, r.ui_capacity * 2);
            gl::BufferData(gl::kArrayBuffer, r.ui_capacity, nullptr, gl::kStreamDraw);
            gl::BufferSubData(gl::kArrayBuffer, 0, bytes, r.ui_vertices.data());
            // Bound before the index upload, as the element buffer is part of ui_vao.
            gl::BindVertexArray(r.ui_vao);
            size_t quads = r.ui_vertices.size() / 4;
            if (quads > r.ui_quads) {
                // The indices depend only on the number of quads, so the buffer is refilled only
                // to grow: 10 quads held and 12 needed makes 20.
                r.ui_quads = std::max(quads, r.ui_quads * 2);
                std::vector<uint32_t> indices = quad_indices(r.ui_quads);
                gl::BufferData(gl::kElementArrayBuffer, indices.size() * sizeof(uint32_t),
                               indices.data(), gl::kStaticDraw);
            }
            gl::DrawElements(gl::kTriangles, static_cast<gl::GLsizei>(quads * 6), gl::kUnsignedInt,
                             nullptr);
            ++stats_.draw_calls;
            stats_.ui_vertices = static_cast<int>(r.ui_vertices.size());
        }
    }
    // Unbound so later element buffer bindings cannot alter the last vertex array used.
    gl::BindVertexArray(0);
    gl::Disable(gl::kBlend);
}

}  // namespace slog::gfx
