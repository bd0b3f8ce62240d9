// OpenGL declarations of the graphics library, and the process-wide table of
// OpenGL 2+ and WGL extension entry points through which the library, the
// demos and the 3D tests call everything beyond OpenGL 1.1.
//
// Types and enums come from GLEW's headers; GLEW itself is never called
// here (its initialisation belongs to the GPU detection library), so a
// graphics-library call works whether or not GLEW was initialised. Do not
// call the gl* names of GLEW's headers for OpenGL 2+ functions: call
// g_nyx5GLEntryPoints.<Name> instead (the table's member names drop the
// "gl" / "wgl" prefix, so they never collide with GLEW's macros).
#pragma once

#include <windows.h>

#include <GL/glew.h>
#include <GL/wglew.h>

// X(type, member, name, fallback): one line per entry, in loading order.
// fallback is the core name tried when the driver does not offer the
// extension name (core-profile contexts drop many EXT/ARB names), or null.
#define NYX5_GL_ENTRY_POINTS(X)                                                             \
  X(PFNWGLGETEXTENSIONSSTRINGARBPROC, GetExtensionsStringARB, "wglGetExtensionsStringARB", nullptr) \
  X(PFNWGLCHOOSEPIXELFORMATARBPROC, ChoosePixelFormatARB, "wglChoosePixelFormatARB", nullptr) \
  X(PFNWGLCREATECONTEXTATTRIBSARBPROC, CreateContextAttribsARB, "wglCreateContextAttribsARB", nullptr) \
  X(PFNWGLGETPIXELFORMATATTRIBIVARBPROC, GetPixelFormatAttribivARB, "wglGetPixelFormatAttribivARB", nullptr) \
  X(PFNWGLSWAPINTERVALEXTPROC, SwapIntervalEXT, "wglSwapIntervalEXT", nullptr)              \
  X(PFNGLDRAWELEMENTSINSTANCEDARBPROC, DrawElementsInstancedARB, "glDrawElementsInstancedARB", "glDrawElementsInstanced") \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram, "glCreateProgram", nullptr)                      \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram, "glDeleteProgram", nullptr)                      \
  X(PFNGLUSEPROGRAMPROC, UseProgram, "glUseProgram", nullptr)                               \
  X(PFNGLATTACHSHADERPROC, AttachShader, "glAttachShader", nullptr)                         \
  X(PFNGLDETACHSHADERPROC, DetachShader, "glDetachShader", nullptr)                         \
  X(PFNGLLINKPROGRAMPROC, LinkProgram, "glLinkProgram", nullptr)                            \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv, "glGetProgramiv", nullptr)                         \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, "glGetShaderInfoLog", nullptr)             \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, "glGetUniformLocation", nullptr)       \
  X(PFNGLUNIFORM1IPROC, Uniform1i, "glUniform1i", nullptr)                                  \
  X(PFNGLUNIFORM1IVPROC, Uniform1iv, "glUniform1iv", nullptr)                               \
  X(PFNGLUNIFORM2IVPROC, Uniform2iv, "glUniform2iv", nullptr)                               \
  X(PFNGLUNIFORM3IVPROC, Uniform3iv, "glUniform3iv", nullptr)                               \
  X(PFNGLUNIFORM4IVPROC, Uniform4iv, "glUniform4iv", nullptr)                               \
  X(PFNGLUNIFORM1FPROC, Uniform1f, "glUniform1f", nullptr)                                  \
  X(PFNGLUNIFORM1FVPROC, Uniform1fv, "glUniform1fv", nullptr)                               \
  X(PFNGLUNIFORM2FVPROC, Uniform2fv, "glUniform2fv", nullptr)                               \
  X(PFNGLUNIFORM3FVPROC, Uniform3fv, "glUniform3fv", nullptr)                               \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv, "glUniform4fv", nullptr)                               \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv, "glUniformMatrix3fv", nullptr)             \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, "glUniformMatrix4fv", nullptr)             \
  X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation, "glGetAttribLocation", nullptr)          \
  X(PFNGLVERTEXATTRIB1FPROC, VertexAttrib1f, "glVertexAttrib1f", nullptr)                   \
  X(PFNGLVERTEXATTRIB1FVPROC, VertexAttrib1fv, "glVertexAttrib1fv", nullptr)                \
  X(PFNGLVERTEXATTRIB2FVPROC, VertexAttrib2fv, "glVertexAttrib2fv", nullptr)                \
  X(PFNGLVERTEXATTRIB3FVPROC, VertexAttrib3fv, "glVertexAttrib3fv", nullptr)                \
  X(PFNGLVERTEXATTRIB4FVPROC, VertexAttrib4fv, "glVertexAttrib4fv", nullptr)                \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, "glEnableVertexAttribArray", nullptr) \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray, "glDisableVertexAttribArray", nullptr) \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, "glBindAttribLocation", nullptr)       \
  X(PFNGLISPROGRAMPROC, IsProgram, "glIsProgram", nullptr)                                  \
  X(PFNGLUNIFORM2FPROC, Uniform2f, "glUniform2f", nullptr)                                  \
  X(PFNGLUNIFORM3FPROC, Uniform3f, "glUniform3f", nullptr)                                  \
  X(PFNGLUNIFORM4FPROC, Uniform4f, "glUniform4f", nullptr)                                  \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, "glGetProgramInfoLog", nullptr)          \
  X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer, "glVertexAttribIPointer", nullptr) \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, "glGenVertexArrays", nullptr)                \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, "glDeleteVertexArrays", nullptr)       \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, "glBindVertexArray", nullptr)                \
  X(PFNGLCREATESHADERPROC, CreateShader, "glCreateShader", nullptr)                         \
  X(PFNGLDELETESHADERPROC, DeleteShader, "glDeleteShader", nullptr)                         \
  X(PFNGLSHADERSOURCEPROC, ShaderSource, "glShaderSource", nullptr)                         \
  X(PFNGLCOMPILESHADERPROC, CompileShader, "glCompileShader", nullptr)                      \
  X(PFNGLGETSHADERIVPROC, GetShaderiv, "glGetShaderiv", nullptr)                            \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, "glDeleteBuffers", nullptr)                      \
  X(PFNGLGENBUFFERSPROC, GenBuffers, "glGenBuffers", nullptr)                               \
  X(PFNGLBINDBUFFERPROC, BindBuffer, "glBindBuffer", nullptr)                               \
  X(PFNGLBUFFERDATAPROC, BufferData, "glBufferData", nullptr)                               \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData, "glBufferSubData", nullptr)                      \
  X(PFNGLMAPBUFFERPROC, MapBuffer, "glMapBuffer", nullptr)                                  \
  X(PFNGLUNMAPBUFFERPROC, UnmapBuffer, "glUnmapBuffer", nullptr)                            \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, "glVertexAttribPointer", nullptr)    \
  X(PFNGLGETBUFFERPARAMETERIVPROC, GetBufferParameteriv, "glGetBufferParameteriv", nullptr) \
  X(PFNGLBINDFRAMEBUFFEREXTPROC, BindFramebufferEXT, "glBindFramebufferEXT", "glBindFramebuffer") \
  X(PFNGLGENFRAMEBUFFERSEXTPROC, GenFramebuffersEXT, "glGenFramebuffersEXT", "glGenFramebuffers") \
  X(PFNGLDELETEFRAMEBUFFERSEXTPROC, DeleteFramebuffersEXT, "glDeleteFramebuffersEXT", "glDeleteFramebuffers") \
  X(PFNGLGENRENDERBUFFERSEXTPROC, GenRenderbuffersEXT, "glGenRenderbuffersEXT", "glGenRenderbuffers") \
  X(PFNGLBINDRENDERBUFFEREXTPROC, BindRenderbufferEXT, "glBindRenderbufferEXT", "glBindRenderbuffer") \
  X(PFNGLRENDERBUFFERSTORAGEEXTPROC, RenderbufferStorageEXT, "glRenderbufferStorageEXT", "glRenderbufferStorage") \
  X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, FramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT", "glFramebufferRenderbuffer") \
  X(PFNGLDELETERENDERBUFFERSEXTPROC, DeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT", "glDeleteRenderbuffers") \
  X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, FramebufferTexture2DEXT, "glFramebufferTexture2DEXT", "glFramebufferTexture2D") \
  X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, CheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT", "glCheckFramebufferStatus") \
  X(PFNGLBLITFRAMEBUFFEREXTPROC, BlitFramebufferEXT, "glBlitFramebufferEXT", "glBlitFramebuffer") \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, RenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleEXT", "glRenderbufferStorageMultisample") \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor, "glVertexAttribDivisor", nullptr)    \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap, "glGenerateMipmap", nullptr)                   \
  X(PFNGLMULTITEXCOORD4FVPROC, MultiTexCoord4fv, "glMultiTexCoord4fv", nullptr)             \
  X(PFNGLBINDBUFFERBASEPROC, BindBufferBase, "glBindBufferBase", nullptr)                   \
  X(PFNGLGETUNIFORMINDICESPROC, GetUniformIndices, "glGetUniformIndices", nullptr)          \
  X(PFNGLGETACTIVEUNIFORMSIVPROC, GetActiveUniformsiv, "glGetActiveUniformsiv", nullptr)    \
  X(PFNGLGETACTIVEUNIFORMNAMEPROC, GetActiveUniformName, "glGetActiveUniformName", nullptr) \
  X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex, "glGetUniformBlockIndex", nullptr) \
  X(PFNGLGETACTIVEUNIFORMBLOCKIVPROC, GetActiveUniformBlockiv, "glGetActiveUniformBlockiv", nullptr) \
  X(PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC, GetActiveUniformBlockName, "glGetActiveUniformBlockName", nullptr) \
  X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding, "glUniformBlockBinding", nullptr)    \
  X(PFNGLTEXBUFFEREXTPROC, TexBufferEXT, "glTexBufferEXT", "glTexBuffer")                  \
  X(PFNGLGENSAMPLERSPROC, GenSamplers, "glGenSamplers", nullptr)                            \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers, "glDeleteSamplers", nullptr)                   \
  X(PFNGLBINDSAMPLERPROC, BindSampler, "glBindSampler", nullptr)                            \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri, "glSamplerParameteri", nullptr)          \
  X(PFNGLSAMPLERPARAMETERIVPROC, SamplerParameteriv, "glSamplerParameteriv", nullptr)       \
  X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf, "glSamplerParameterf", nullptr)          \
  X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv, "glSamplerParameterfv", nullptr)       \
  X(PFNGLCLIENTACTIVETEXTUREPROC, ClientActiveTexture, "glClientActiveTexture", nullptr)    \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture, "glActiveTexture", nullptr)                      \
  X(PFNGLDRAWRANGEELEMENTSPROC, DrawRangeElements, "glDrawRangeElements", nullptr)          \
  X(PFNGLSAMPLECOVERAGEPROC, SampleCoverage, "glSampleCoverage", nullptr)                   \
  X(PFNGLBLENDEQUATIONPROC, BlendEquation, "glBlendEquation", nullptr)

// The table: 5 WGL extension entry points, then 90 OpenGL entry points, each
// null until loaded. Filled (overwritten) by every OpenGL render window's
// creation from the context current at that moment; stays filled after the
// window is destroyed. An entry the driver lacks stays null: test the entry
// before calling it unless the context's version guarantees it.
struct NYX5_GLEntryPoints {
#define NYX5_GL_ENTRY_FIELD(type, member, name, fallback) type member;
  NYX5_GL_ENTRY_POINTS(NYX5_GL_ENTRY_FIELD)
#undef NYX5_GL_ENTRY_FIELD
};

constexpr int kNyx5GLEntryPointCount = 95;

extern NYX5_GLEntryPoints g_nyx5GLEntryPoints;

// The name of table entry index (loading order), or null past the end.
const char *NYX5_GetGLEntryPointName(int index);

// Loads all 95 entries from the current context with wglGetProcAddress
// (overwriting earlier values) and logs each one (verbose). Always true.
bool NYX5_InitializeOpenGLFunc();

// Logs the current OpenGL error code (0 too), which also clears it.
void NYX5_CheckOpenGLError();

// Whether the context current on this thread is a core-profile context
// (version 3.2 or later with the core bit in its profile mask). Calls that a
// core context rejects (matrix stacks, client arrays, display lists, line
// stipple) are avoided there. Asked once per context and thread; false
// without a current context.
bool NYX5_IsCoreProfileOpenGL();
// Forgets what NYX5_IsCoreProfileOpenGL learnt on this thread (called when a
// context is created or deleted, since a new context can reuse a handle).
void NYX5_ForgetOpenGLContextFacts();
