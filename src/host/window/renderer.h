#pragma once
// Draws a RenderFrame with GL 3.3 core or GLES 3.0: instanced primitive shapes, cached terrain
// meshes, sun + ambient + point lights with linear fog, then the UI in one batch.
#include <cstdint>
#include <memory>
#include <string>

#include "host/window/draw_list.h"
#include "host/window/text.h"

namespace slog::gfx {

struct RenderStats {
    int draw_calls = 0;
    int triangles = 0;
    int instances = 0;       // instances drawn after culling
    int terrain_chunks = 0;  // terrain chunks drawn after culling
    int ui_vertices = 0;
};

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current context (Window::open makes one). Loads GL functions if nobody has yet,
    // and the first of `fonts` that reads (none given: the system's). `font_problem` gets one
    // line when the first choice could not be used.
    bool init(std::string* err, std::span<const FontFiles> fonts = {},
              std::string* font_problem = nullptr);
    // Releases GL objects; call while the context is still current.
    void shutdown();

    // Renders into the current framebuffer of size w x h (drawable pixels). Does not swap.
    void draw(const RenderFrame& frame, int w, int h);

    // Drops the cached mesh of a terrain that is going away. Meshes not drawn for a few
    // seconds' worth of frames are dropped anyway.
    void forget_terrain(const Terrain* terrain);

    // How far (pixels) distant terrain may stray from its true shape before it is drawn finer.
    // init() picks 2 on a GPU and no limit on software GL (the CPU pays for every triangle
    // there; terrain then gets coarser with distance only).
    void set_terrain_tolerance(float pixels) { terrain_tolerance_ = pixels; }
    float terrain_tolerance() const { return terrain_tolerance_; }
    // True when GL is a CPU rasteriser (llvmpipe and the like).
    bool software() const { return software_; }

    const FontAtlas& font() const { return font_; }
    const RenderStats& stats() const { return stats_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    FontAtlas font_;
    RenderStats stats_;
    float terrain_tolerance_ = 2;
    bool software_ = false;
};

}  // namespace slog::gfx
