/*
 * Declares the GL constants and entry points the window needs without including a system GL
 * header. One macro list, SLOG_GL_FUNCTIONS, drives everything: here it becomes pointer types and
 * extern declarations, in gl_loader.cpp the definitions and the lookups inside load(). A new
 * function therefore takes one more row and nothing else. The pointers are process-wide and start
 * out null, so load() has to succeed before the first call through them, and shader_prelude()
 * gives the right header only after it.
 */
#pragma once
// The GL 3.3 core / GLES 3.0 subset the window uses, loaded at run time through SDL so the
// binary never links a GL library. Call load() with a current context.
#include <cstddef>
#include <cstdint>
#include <string>

#if defined(_WIN32)
// 32-bit Windows GL functions pop their own arguments; calling them through a pointer with the
// default convention would unbalance the stack. 64-bit Windows ignores the keyword.
#define SLOG_GLAPI __stdcall
#else
#define SLOG_GLAPI
#endif

namespace slog::gfx::gl {

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLfloat = float;
using GLchar = char;
using GLubyte = unsigned char;
using GLintptr = std::ptrdiff_t;
using GLsizeiptr = std::ptrdiff_t;

inline constexpr GLenum kNoError = 0;
// Bits for Clear(), joined with |: 0x0100 | 0x4000 = 0x4100 clears depth and colour in one call.
// Clearing depth obeys DepthMask, so with depth writes switched off the old depths stay.
inline constexpr GLenum kDepthBufferBit = 0x00000100;
inline constexpr GLenum kColorBufferBit = 0x00004000;
inline constexpr GLenum kTriangles = 0x0004;
// Paired with kOneMinusSrcAlpha this is ordinary see-through blending: at alpha 0.25 the result is
// a quarter new colour and three quarters old, so what lies behind must already be drawn.
inline constexpr GLenum kSrcAlpha = 0x0302;
inline constexpr GLenum kOneMinusSrcAlpha = 0x0303;
// As the source alpha factor in BlendFuncSeparate, with kOneMinusSrcAlpha for the destination, it
// keeps an opaque target opaque: alpha 0.5 over 1 gives 0.5 + 0.5 = 1, where kSrcAlpha would give
// 0.25 + 0.5 = 0.75.
inline constexpr GLenum kOne = 1;
// GL begins with counter-clockwise triangles as the front, so clockwise meshes need FrontFace(kCw)
// before kBack is culled, or their near sides vanish.
inline constexpr GLenum kCw = 0x0900;
inline constexpr GLenum kBack = 0x0405;
inline constexpr GLenum kCullFace = 0x0B44;
inline constexpr GLenum kDepthTest = 0x0B71;
inline constexpr GLenum kBlend = 0x0BE2;
// Scissor rectangles count y from the bottom of the target, while the UI counts from the top: a
// 20-pixel-high box at y = 10 in a 720-pixel window starts at 720 - 10 - 20 = 690. Clear() is
// limited by the scissor too, but not by the viewport.
inline constexpr GLenum kScissorTest = 0x0C11;
// Lets a fragment pass at a depth equal to the stored one; GL's initial test rejects it.
inline constexpr GLenum kLequal = 0x0203;
// GL assumes each uploaded row starts on a 4-byte boundary. A one-byte-per-pixel image 5 wide
// would be read as 8 bytes a row and come out slanted, so tightly packed rows need this set to 1.
inline constexpr GLenum kUnpackAlignment = 0x0CF5;
// The same rule for ReadPixels writing to memory; four-byte RGBA rows are multiples of 4 already
// and need no padding.
inline constexpr GLenum kPackAlignment = 0x0D05;
inline constexpr GLenum kTexture2d = 0x0DE1;
inline constexpr GLenum kByte = 0x1400;
inline constexpr GLenum kUnsignedByte = 0x1401;
inline constexpr GLenum kUnsignedShort = 0x1403;
inline constexpr GLenum kUnsignedInt = 0x1405;
inline constexpr GLenum kFloat = 0x1406;
inline constexpr GLenum kRed = 0x1903;
inline constexpr GLenum kRgba = 0x1908;
inline constexpr GLenum kVendor = 0x1F00;
inline constexpr GLenum kRenderer = 0x1F01;
inline constexpr GLenum kVersion = 0x1F02;
// The initial minifying filter expects mipmaps, so a texture with only level 0 is incomplete and
// does not sample properly until its min filter is set to one such as this.
inline constexpr GLenum kLinear = 0x2601;
inline constexpr GLenum kTextureMagFilter = 0x2800;
inline constexpr GLenum kTextureMinFilter = 0x2801;
inline constexpr GLenum kTextureWrapS = 0x2802;
inline constexpr GLenum kTextureWrapT = 0x2803;
inline constexpr GLenum kClampToEdge = 0x812F;
// ActiveTexture takes kTexture0 + n, but the sampler uniform takes plain n: unit 2 is 0x84C2 for
// the one and 2 for the other.
inline constexpr GLenum kTexture0 = 0x84C0;
inline constexpr GLenum kArrayBuffer = 0x8892;
// This binding is stored in the bound vertex array, so unbinding the index buffer while the array
// is bound takes its indices away. The kArrayBuffer binding is not stored there;
// VertexAttribPointer captures it for each attribute when called.
inline constexpr GLenum kElementArrayBuffer = 0x8893;
inline constexpr GLenum kStreamDraw = 0x88E0;
inline constexpr GLenum kStaticDraw = 0x88E4;
inline constexpr GLenum kDynamicDraw = 0x88E8;
// The internal format for one-channel textures, uploaded with format kRed and type kUnsignedByte.
// Shaders read the value from the red channel; green and blue give 0 and alpha gives 1.
inline constexpr GLenum kR8 = 0x8229;
inline constexpr GLenum kFragmentShader = 0x8B30;
inline constexpr GLenum kVertexShader = 0x8B31;
// CompileShader and LinkProgram return nothing; failure shows only when this or kLinkStatus is
// queried and comes back 0.
inline constexpr GLenum kCompileStatus = 0x8B81;
inline constexpr GLenum kLinkStatus = 0x8B82;
// The length includes the terminating null, and 0 means there is no log, so a buffer of this size
// holds the whole text.
inline constexpr GLenum kInfoLogLength = 0x8B84;
inline constexpr GLenum kMaxTextureSize = 0x0D33;

// X(return type, name without the gl prefix, parameter list)
#define SLOG_GL_FUNCTIONS(X)                                                                    \
    X(const GLubyte*, GetString, (GLenum name))                                                 \
    X(GLenum, GetError, ())                                                                     \
    X(void, GetIntegerv, (GLenum pname, GLint * data))                                          \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h))                                 \
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h))                                  \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                           \
    X(void, Clear, (GLbitfield mask))                                                           \
    X(void, Enable, (GLenum cap))                                                               \
    X(void, Disable, (GLenum cap))                                                              \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                        \
    X(void, BlendFuncSeparate, (GLenum srgb, GLenum drgb, GLenum sa, GLenum da))                \
    X(void, DepthMask, (GLboolean flag))                                                        \
    X(void, DepthFunc, (GLenum func))                                                           \
    X(void, CullFace, (GLenum mode))                                                            \
    X(void, FrontFace, (GLenum mode))                                                           \
    X(void, PixelStorei, (GLenum pname, GLint param))                                           \
    X(void, ReadPixels,                                                                         \
      (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels))       \
    X(void, ReadBuffer, (GLenum src))                                                           \
    X(void, Flush, ())                                                                          \
    X(void, Finish, ())                                                                         \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                          \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                  \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                         \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))       \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data)) \
    X(void, GenVertexArrays, (GLsizei n, GLuint * arrays))                                      \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* arrays))                              \
    X(void, BindVertexArray, (GLuint array))                                                    \
    X(void, EnableVertexAttribArray, (GLuint index))                                            \
    X(void, VertexAttribPointer,                                                                \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,             \
       const void* pointer))                                                                    \
    X(void, VertexAttribDivisor, (GLuint index, GLuint divisor))                                \
    X(GLuint, CreateShader, (GLenum type))                                                      \
    X(void, ShaderSource,                                                                       \
      (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))         \
    X(void, CompileShader, (GLuint shader))                                                     \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                         \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log))    \
    X(void, DeleteShader, (GLuint shader))                                                      \
    X(GLuint, CreateProgram, ())                                                                \
    X(void, AttachShader, (GLuint program, GLuint shader))                                      \
    X(void, LinkProgram, (GLuint program))                                                      \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                       \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log))  \
    X(void, DeleteProgram, (GLuint program))                                                    \
    X(void, UseProgram, (GLuint program))                                                       \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                          \
    X(void, Uniform1i, (GLint location, GLint v0))                                              \
    X(void, Uniform1f, (GLint location, GLfloat v0))                                            \
    X(void, Uniform2f, (GLint location, GLfloat v0, GLfloat v1))                                \
    X(void, Uniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2))                    \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value))                  \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value))                  \
    X(void, UniformMatrix4fv,                                                                   \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))               \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                        \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                \
    X(void, BindTexture, (GLenum target, GLuint texture))                                       \
    X(void, ActiveTexture, (GLenum texture))                                                    \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                          \
    X(void, TexImage2D,                                                                         \
      (GLenum target, GLint level, GLint internalformat, GLsizei w, GLsizei h, GLint border,    \
       GLenum format, GLenum type, const void* pixels))                                         \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                              \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))       \
    X(void, DrawElementsInstanced,                                                              \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances))

// For the GetString row this makes the type FnGetString and an extern pointer GetString. The
// parameter list is pasted in whole, which lets its commas pass as one macro argument because they
// sit inside parentheses.
#define SLOG_GL_DECLARE(ret, name, params)    \
    using Fn##name = ret(SLOG_GLAPI*) params; \
    extern Fn##name name;
SLOG_GL_FUNCTIONS(SLOG_GL_DECLARE)
#undef SLOG_GL_DECLARE

// Resolves every function above; on failure `err` names the ones missing.
bool load(std::string* err);
// Reports the outcome of the latest load(); destroying the context afterwards does not change it.
bool loaded();
// True when the current context is OpenGL ES (set by load()).
bool is_gles();
// Shader source header for this context: "#version 330 core", or "#version 300 es" with highp
// floats for vertex shaders (positions hundreds of metres out need it) and mediump for
// fragment shaders.
const char* shader_prelude(GLenum shader_type);

}  // namespace slog::gfx::gl
