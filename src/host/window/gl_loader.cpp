/*
 * Expands the shared function list twice, once to define each pointer as null and once to fill it
 * through SDL. load() needs a current context and must succeed before the pointers are called; it
 * also records whether that context is GLES, which shader_prelude() uses to choose its header.
 */
#include "host/window/gl_loader.h"

#include <SDL.h>

#include <cstring>

namespace slog::gfx::gl {

#define SLOG_GL_DEFINE(ret, name, params) Fn##name name = nullptr;
SLOG_GL_FUNCTIONS(SLOG_GL_DEFINE)
#undef SLOG_GL_DEFINE

namespace {
bool g_loaded = false;
bool g_gles = false;
}  // namespace

bool load(std::string* err) {
    std::string missing;
#define SLOG_GL_LOAD(ret, name, params)                                   \
    name = reinterpret_cast<Fn##name>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!name) missing += (missing.empty() ? "gl" : ", gl") + std::string(#name);
    SLOG_GL_FUNCTIONS(SLOG_GL_LOAD)
#undef SLOG_GL_LOAD
    if (!missing.empty()) {
        if (err) *err = "missing GL functions: " + missing;
        g_loaded = false;
        return false;
    }
    // Lookups can succeed on some platforms without a context, so a null version string is what
    // reveals that none is current.
    const char* version = reinterpret_cast<const char*>(GetString(kVersion));
    if (!version) {
        if (err) *err = "no current GL context";
        g_loaded = false;
        return false;
    }
    g_gles = std::strstr(version, "OpenGL ES") != nullptr;
    g_loaded = true;
    return true;
}

bool loaded() {
    return g_loaded;
}
bool is_gles() {
    return g_gles;
}

const char* shader_prelude(GLenum shader_type) {
    if (!g_gles) return "#version 330 core\n";
    return shader_type == kVertexShader ? "#version 300 es\nprecision highp float;\n"
                                        : "#version 300 es\nprecision mediump float;\n";
}

}  // namespace slog::gfx::gl
