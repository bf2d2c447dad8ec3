/*
 * Assembles the renderer's GLSL programs from string pieces, compiles and links them, and looks up
 * their uniform locations. One lighting function is spliced into the vertex stage for terrain and
 * into the fragment stage for instances, behind a define that fixes the lamp count. A failed step
 * leaves the program id at 0 and its log in err, and later steps pass the zero along without
 * touching that log. Everything here needs a current GL context.
 */
#include "host/window/shaders.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace slog::gfx {

namespace {

// On software GL (the machines without a GPU) vertices and triangle setup run on the calling
// thread and every value passed from vertex to fragment stage costs setup time, while fragments
// are shaded on the rasteriser's worker threads. Terrain has many small triangles sharing
// vertices, so lighting it per vertex and passing one colour is cheapest; instances shade per
// fragment so their faces stay crisp without a heavier vertex stage.
// Each program is built for the exact number of lamps it draws (POINT_LIGHTS): a loop over a
// uniform count runs every one of its iterations on software GL, the unused ones masked off,
// so one lamp cost as much as eight.
const char* kLight = R"(
uniform vec3 u_sun_dir;
uniform vec3 u_sun;
uniform vec3 u_ambient;
uniform vec3 u_fog;
uniform vec2 u_fog_range;
uniform vec3 u_camera;
#ifdef POINT_LIGHTS
uniform vec4 u_point_pos[POINT_LIGHTS];
uniform vec3 u_point_color[POINT_LIGHTS];
#endif
vec3 lit(vec3 world, vec3 n, vec3 albedo, float shine) {
    vec3 l = -u_sun_dir;
    // Sky above, ground bounce below: a cheap hemisphere ambient.
    vec3 light = u_ambient * (0.75 + 0.25 * n.y) + u_sun * max(dot(n, l), 0.0);
#ifdef POINT_LIGHTS
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 d = u_point_pos[i].xyz - world;
        float dist = length(d);
        float fall = clamp(1.0 - dist / u_point_pos[i].w, 0.0, 1.0);
        float facing = 0.35 + 0.65 * max(dot(n, d / max(dist, 0.001)), 0.0);
        light += u_point_color[i] * (fall * fall * facing);
    }
#endif
    vec3 to_eye = u_camera - world;
    float eye_dist = length(to_eye);
    vec3 c = albedo * light;
    if (shine > 0.0) {
        vec3 h = normalize(l + to_eye / max(eye_dist, 0.001));
        c += u_sun * (pow(max(dot(n, h), 0.0), 40.0) * shine * 0.7);
    }
    float f = u_fog_range.y > u_fog_range.x
                  ? clamp((eye_dist - u_fog_range.x) / (u_fog_range.y - u_fog_range.x), 0.0, 1.0)
                  : 0.0;
    return mix(c, u_fog, f);
}
)";

// Calls lit(), so kLight has to precede it in the source. Fog is part of lit() and is therefore
// also interpolated between vertices. Output alpha is fixed at 1 because the colour's alpha
// carries shine, not opacity.
const char* kTerrainVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec4 a_color;  // a: sun glint strength
uniform mat4 u_view_proj;
out vec4 v_color;
void main() {
    v_color = vec4(lit(a_pos, normalize(a_normal.xyz), a_color.rgb, a_color.a), 1.0);
    gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
)";

const char* kColourFragment = R"(
in vec4 v_color;
out vec4 o_color;
void main() {
    o_color = v_color;
}
)";

// Scales, then rotates, then moves each vertex. qrot expects a unit quaternion with its scalar
// part in w: (0, 0, 0.7071, 0.7071) takes (1, 0, 0) to (0, 1, 0). The 1e-4 floor and the 1e-9
// nudge, which gives a zero scale a positive sign, keep a flattened axis from dividing by zero.
const char* kInstanceVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec3 i_pos;
layout(location = 3) in vec4 i_rot;
layout(location = 4) in vec3 i_scale;
layout(location = 5) in vec4 i_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
vec3 qrot(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}
void main() {
    v_world = i_pos + qrot(i_rot, a_pos * i_scale);
    // Non-uniform scale: normals take the inverse scale.
    vec3 s = max(abs(i_scale), vec3(1e-4)) * sign(i_scale + vec3(1e-9));
    v_normal = qrot(i_rot, a_normal / s);
    v_color = i_color;
    gl_Position = u_view_proj * vec4(v_world, 1.0);
}
)";

// The normal is normalised again here, since the inverse scale changes its length and
// interpolation shortens it between vertices.
const char* kInstanceFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
out vec4 o_color;
void main() {
    o_color = vec4(lit(v_world, normalize(v_normal), v_color.rgb, 0.25), v_color.a);
}
)";

const char* kUiVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
}
)";

// Coverage sits in the atlas's red channel and scales alpha alone. Over the white texels it reads
// 1, so solid rectangles can use this program too.
const char* kUiFragment = R"(
uniform sampler2D u_atlas;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    o_color = vec4(v_color.rgb, v_color.a * texture(u_atlas, v_uv).r);
}
)";

// GL joins the prelude and the body pieces in order, so a define has to come before the code that
// tests it. The null length array means each piece is read up to its terminator. Returns 0 on
// failure.
gl::GLuint compile(gl::GLenum type, std::initializer_list<const char*> body, std::string* err) {
    std::vector<const char*> parts{gl::shader_prelude(type)};
    parts.insert(parts.end(), body);
    gl::GLuint s = gl::CreateShader(type);
    gl::ShaderSource(s, static_cast<gl::GLsizei>(parts.size()), parts.data(), nullptr);
    gl::CompileShader(s);
    gl::GLint ok = 0;
    gl::GetShaderiv(s, gl::kCompileStatus, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
        if (err) *err = std::string("shader compile failed: ") + log;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

// Takes over both shaders and deletes them on each path. A zero handle means a compile already
// failed, so err is left as that step wrote it.
gl::GLuint link(gl::GLuint vs, gl::GLuint fs, std::string* err) {
    if (!vs || !fs) {
        if (vs) gl::DeleteShader(vs);
        if (fs) gl::DeleteShader(fs);
        return 0;
    }
    gl::GLuint p = gl::CreateProgram();
    gl::AttachShader(p, vs);
    gl::AttachShader(p, fs);
    gl::LinkProgram(p);
    // Attached shaders are only marked here; GL frees them once the program is deleted.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    gl::GLint ok = 0;
    gl::GetProgramiv(p, gl::kLinkStatus, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
        if (err) *err = std::string("shader link failed: ") + log;
        gl::DeleteProgram(p);
        return 0;
    }
    return p;
}

// A uniform the linked program does not use gets -1, where GL ignores any value set. With no lamps
// the two point arrays are not declared, so theirs are -1.
void find_lit_uniforms(LitProgram* p) {
    auto at = [&](const char* name) { return gl::GetUniformLocation(p->id, name); };
    p->view_proj = at("u_view_proj");
    p->sun_dir = at("u_sun_dir");
    p->sun = at("u_sun");
    p->ambient = at("u_ambient");
    p->fog = at("u_fog");
    p->fog_range = at("u_fog_range");
    p->camera = at("u_camera");
    p->point_pos = at("u_point_pos");
    p->point_color = at("u_point_color");
}

// Three lamps give "#define POINT_LIGHTS 3" and a newline, which ends the directive before the
// next piece. Zero gives an empty piece, so the #ifdef blocks drop out rather than declare arrays
// of length 0, which GLSL forbids.
std::string defines(int lamps) {
    return lamps > 0 ? "#define POINT_LIGHTS " + std::to_string(lamps) + "\n" : "";
}

}  // namespace

bool build_terrain_program(int lamps, LitProgram* out, std::string* err) {
    std::string d = defines(lamps);
    gl::GLuint vs = compile(gl::kVertexShader, {d.c_str(), kLight, kTerrainVertex}, err);
    // Skipped after a failed vertex stage, so err keeps the first log.
    gl::GLuint fs = vs ? compile(gl::kFragmentShader, {kColourFragment}, err) : 0;
    out->id = link(vs, fs, err);
    if (out->id) find_lit_uniforms(out);
    return out->id != 0;
}

// The define and kLight go to the fragment stage here, because that is where instances call lit().
bool build_instance_program(int lamps, LitProgram* out, std::string* err) {
    std::string d = defines(lamps);
    gl::GLuint vs = compile(gl::kVertexShader, {kInstanceVertex}, err);
    gl::GLuint fs =
        vs ? compile(gl::kFragmentShader, {d.c_str(), kLight, kInstanceFragment}, err) : 0;
    out->id = link(vs, fs, err);
    if (out->id) find_lit_uniforms(out);
    return out->id != 0;
}

bool build_ui_program(UiProgram* out, std::string* err) {
    gl::GLuint vs = compile(gl::kVertexShader, {kUiVertex}, err);
    gl::GLuint fs = vs ? compile(gl::kFragmentShader, {kUiFragment}, err) : 0;
    out->id = link(vs, fs, err);
    if (out->id) {
        out->proj = gl::GetUniformLocation(out->id, "u_proj");
        out->atlas = gl::GetUniformLocation(out->id, "u_atlas");
    }
    return out->id != 0;
}

}  // namespace slog::gfx
