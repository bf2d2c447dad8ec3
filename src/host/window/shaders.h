#pragma once
// The renderer's GLSL programs, written once in the GLES 3.0 subset and prefixed for the
// context at hand (see gl::shader_prelude).
#include <string>

#include "host/window/gl_loader.h"

namespace slog::gfx {

struct LitProgram {
    gl::GLuint id = 0;
    gl::GLint view_proj = -1, sun_dir = -1, sun = -1, ambient = -1, fog = -1, fog_range = -1,
              camera = -1, point_pos = -1, point_color = -1;
};

struct UiProgram {
    gl::GLuint id = 0;
    gl::GLint proj = -1, atlas = -1;
};

inline constexpr int kMaxPointLights = 8;

// Terrain is lit per vertex, instances per fragment (see shaders.cpp for why). Each program
// lights with exactly `lamps` point lights (0 to kMaxPointLights).
bool build_terrain_program(int lamps, LitProgram* out, std::string* err);
bool build_instance_program(int lamps, LitProgram* out, std::string* err);
bool build_ui_program(UiProgram* out, std::string* err);

}  // namespace slog::gfx
