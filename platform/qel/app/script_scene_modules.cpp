// The drawing modules of a scene window's scripts. Each function acts on the
// window whose Lua state calls it (kept in the state's registry), on that
// window's render thread, with its context current.
//
//   <p>window:      get_size() -> w, h; get_time() -> s since init;
//                   get_frame_time() -> s; clear(r, g, b, a); viewport(x, y, w, h);
//                   set_progress(percent[, caption]); get_renderer_name();
//                   get_gl_version() -> major, minor; get_mouse() -> x, y, buttons;
//                   get_dropped_files() -> {paths}; read_pixel(x, y) -> r, g, b, a (0..255);
//                   trace(text[, level]) (1 error .. 4 debug, default 3);
//                   fill_rect(x, y, w, h, r, g, b, a) (pixels from the top-left corner)
//   <p>gpu_program: use(name) (nil: none) -> true/false; set_uniform_1i(name, v);
//                   set_uniform_1f(name, v); set_uniform_4f(name, x, y, z, w);
//                   set_uniform_mat4(name, m16)
//   <p>mesh:        create_quad() -> id (x, y in -1..1, z 0, uv 0..1);
//                   create_torus(R, r, segments) -> id; create_sphere(r, segments) -> id;
//                   create_plane(size, segments) -> id (x, z in -size/2..size/2, y 0, facing +y);
//                   create_from_data_library(key) -> id or nil; draw(id[, patches]);
//                   set_instances(id, {x, y, z, ...}) (offsets, a_instance); draw_instanced(id, count)
//   <p>texture:     load_from_data_library(key) -> id or nil; load_from_file(path) -> id or nil
//                   (a relative path from the program's folder);
//                   bind(id, unit) (id 0 unbinds);
//                   create_noise{width, height, dots, shadow = {r, g, b, a}, fur = {r, g, b, a},
//                                float = bool, seed = n} -> id, or nil, "out of memory"
//   <p>render_target: create(w, h[, float]) -> id, texture id (nil when incomplete);
//                   bind(id) (0: the window), both setting the viewport to the whole target
//   <p>data:        get_text(key) -> the data library's blob as a string, or nil
//   <p>gpu:         get_total_memory_mb() -> GPU 0's memory (sensor profile), 0 unknown
//   <p>state:       blending(on); depth_test(on); face_culling(on); wireframe(on)
//   <p>matrix:      identity(); perspective(fovy, aspect, near, far);
//                   ortho(l, r, b, t, n, f); look_at(ex, ey, ez, tx, ty, tz, ux, uy, uz);
//                   rotation(x, y, z) (degrees); translation(x, y, z); scaling(x, y, z);
//                   pose(x, y, z, qx, qy, qz, qw) (a quaternion, then a translation);
//                   multiply(a, b) -- 16 numbers, column-major
//   <p>text:        draw(x, y, r, g, b, a, text[, scale]) (pixels from the top-left corner);
//                   load_font(path) -> true, or false, reason: a bitmap font (.fnt) for the
//                   text drawn from then on (scale applies to it)

#include "data_library_binding.h"
#include "matrix.h"
#include "noise_fill.h"
#include "scene_window.h"
#include "script_modules.h"
#include "text_fields.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <stb_image.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives scene scripts their window, GL drawing, textures, render targets, matrices and text.
// OpenSceneScriptModules stores the window pointer in the Lua registry under this key and
// registers the function tables; the functions then fetch the window through Window and act at
// once. Meshes, textures and targets are appended to lists in the window, and scripts hold 1-based
// positions in them, so entries must not be removed or reordered while a script runs. A program
// has to be chosen with use before uniforms have any effect. The data library and the default font
// are loaded on first need and kept in the window.
const char kWindowKey[] = "qel.scene_window";

// Reads the pointer that OpenSceneScriptModules stored and does not test it, so that call must
// come first. The value is popped again, which leaves the argument positions of the calling
// function as they were.
SceneWindow &Window(lua_State *L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kWindowKey);
  auto *window = static_cast<SceneWindow *>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return *window;
}

// Raises a script error when the argument is neither a number nor a string that reads as one.
float Float(lua_State *L, int index) { return static_cast<float>(luaL_checknumber(L, index)); }

// --------------------------------------------------------------- window

int WindowGetSize(lua_State *L) {
  SceneWindow &w = Window(L);
  lua_pushinteger(L, w.width);
  lua_pushinteger(L, w.height);
  return 2;
}

int WindowGetTime(lua_State *L) {
  lua_pushnumber(L, Window(L).timer.get_seconds());
  return 1;
}

// Hands out the stored frame time rather than measuring, so it does not depend on when in the
// frame the script asks.
int WindowGetFrameTime(lua_State *L) {
  lua_pushnumber(L, Window(L).frameSeconds);
  return 1;
}

int WindowClear(lua_State *L) {
  Window(L).renderer->clear(Float(L, 1), Float(L, 2), Float(L, 3), Float(L, 4));
  return 0;
}

int WindowViewport(lua_State *L) {
  Window(L).renderer->set_viewport(static_cast<int>(luaL_checkinteger(L, 1)), static_cast<int>(luaL_checkinteger(L, 2)),
                                   static_cast<int>(luaL_checkinteger(L, 3)), static_cast<int>(luaL_checkinteger(L, 4)));
  return 0;
}

int WindowSetProgress(lua_State *L) {
  const lua_Integer percent = luaL_checkinteger(L, 1);
  // The clamp runs on the full Lua integer before it is narrowed to int, so a huge value ends at
  // 100 instead of wrapping: -5 gives 0 and 140 gives 100.
  set_scene_progress(Window(L).sceneIndex, percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent),
                     luaL_optstring(L, 2, ""));
  return 0;
}

int WindowGetRendererName(lua_State *L) {
  lua_pushstring(L, Window(L).render.get_renderer_name());
  return 1;
}

int WindowGetGlVersion(lua_State *L) {
  // Both start at 0, so the script gets defined numbers even if the call sets neither.
  int major = 0, minor = 0;
  Window(L).render.get_gl_version(&major, &minor);
  lua_pushinteger(L, major);
  lua_pushinteger(L, minor);
  return 2;
}

int WindowGetMouse(lua_State *L) {
  SceneWindow &w = Window(L);
  lua_pushinteger(L, w.mouseX);
  lua_pushinteger(L, w.mouseY);
  lua_pushinteger(L, w.mouseButtons);
  return 3;
}

// Builds a new table on each call. Reading does not empty the window's list, so a second call
// gives the same paths while the list is unchanged.
int WindowGetDroppedFiles(lua_State *L) {
  SceneWindow &w = Window(L);
  lua_createtable(L, static_cast<int>(w.droppedFiles.size()), 0);
  for (size_t i = 0; i < w.droppedFiles.size(); ++i) {
    lua_pushstring(L, w.droppedFiles[i].c_str());
    // Lua arrays start at 1. The call pops the string, which leaves the table on top for the next
    // round.
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  return 1;
}

int WindowReadPixel(lua_State *L) {
  // Zeroed so that the script receives defined numbers even if nothing is read into the array.
  uint8_t rgba[4] = {0, 0, 0, 0};
  Window(L).renderer->read_pixels(static_cast<int>(luaL_checkinteger(L, 1)), static_cast<int>(luaL_checkinteger(L, 2)),
                                  1, 1, rgba);
  for (uint8_t c : rgba)
    lua_pushinteger(L, c);
  return 4;
}

// A solid rectangle by a scissored clear: no program or mesh needed, and
// the scene's own state is left as it was.
int WindowFillRect(lua_State *L) {
  SceneWindow &w = Window(L);
  const int x = static_cast<int>(luaL_checkinteger(L, 1)), y = static_cast<int>(luaL_checkinteger(L, 2));
  const int width = static_cast<int>(luaL_checkinteger(L, 3)), height = static_cast<int>(luaL_checkinteger(L, 4));
  // An empty or negative size draws nothing. The test is needed because glScissor rejects negative
  // sizes and would leave the former box in force for the clear.
  if (width <= 0 || height <= 0)
    return 0;
  // The clear colour is one setting for the whole context, so it is saved here and put back after
  // the fill.
  GLfloat previous[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glEnable(GL_SCISSOR_TEST);
  // Scripts count y down from the top, GL counts it up from the bottom. In a window 600 high, y 10
  // with height 50 gives a lower edge of 600 - 10 - 50 = 540.
  glScissor(x, w.height - y - height, width, height);
  glClearColor(Float(L, 5), Float(L, 6), Float(L, 7), Float(L, 8));
  // Clears ignore blending, so the colour replaces what was there, alpha included. The depth
  // buffer is not touched.
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
  // Scissoring is turned off only if it was off on entry, so a scene that uses it keeps it on.
  if (!scissor)
    glDisable(GL_SCISSOR_TEST);
  return 0;
}

int WindowTrace(lua_State *L) {
  SceneWindow &w = Window(L);
  const char *text = luaL_checkstring(L, 1);
  // Level 3, a missing level and numbers outside the list all end as information.
  switch (luaL_optinteger(L, 2, 3)) {
    // The text goes in as an argument rather than as the format, so a percent sign in a script's
    // message is printed and not interpreted.
    case 1: w.engine.trace_error("%s", text); break;
    case 2: w.engine.trace_warning("%s", text); break;
    case 4: w.engine.trace_debug("%s", text); break;
    default: w.engine.trace_info("%s", text); break;
  }
  return 0;
}

// --------------------------------------------------------------- gpu_program

int ProgramUse(lua_State *L) {
  SceneWindow &w = Window(L);
  // Nil and a missing argument both mean no program, and this counts as success.
  if (lua_isnoneornil(L, 1)) {
    w.currentProgram = 0;
    glUseProgram(0);
    lua_pushboolean(L, 1);
    return 1;
  }
  auto found = w.programs.find(luaL_checkstring(L, 1));
  // An unknown name is not a script error: the former program is unbound and the script gets
  // false. Uniform calls made after that do nothing.
  w.currentProgram = found != w.programs.end() ? found->second : 0;
  glUseProgram(w.currentProgram);
  lua_pushboolean(L, w.currentProgram != 0);
  return 1;
}

// Gives -1 without a program and for names the program does not use; GL ignores uniform calls with
// that location, so scripts may set uniforms a shader lacks. The glUniform calls act on the
// program bound in GL, so currentProgram has to match it.
GLint Uniform(lua_State *L) {
  const GLuint program = Window(L).currentProgram;
  return program != 0 ? glGetUniformLocation(program, luaL_checkstring(L, 1)) : -1;
}

// Also the way to point a sampler at a texture: after texture.bind(id, 2), the sampler's uniform
// is set to 2.
int ProgramSetUniform1i(lua_State *L) {
  glUniform1i(Uniform(L), static_cast<GLint>(luaL_checkinteger(L, 2)));
  return 0;
}

int ProgramSetUniform1f(lua_State *L) {
  glUniform1f(Uniform(L), Float(L, 2));
  return 0;
}

int ProgramSetUniform4f(lua_State *L) {
  glUniform4f(Uniform(L), Float(L, 2), Float(L, 3), Float(L, 4), Float(L, 5));
  return 0;
}

// Copies table entries 1 to 16 to m[0] to m[15]. A missing entry reads as nil and raises a script
// error; entries past 16 are ignored. The index must count from the bottom of the stack, since
// each pushed value would shift a negative one.
void CheckMatrix(lua_State *L, int index, Mat44 *m) {
  luaL_checktype(L, index, LUA_TTABLE);
  for (int i = 0; i < 16; ++i) {
    lua_rawgeti(L, index, i + 1);
    m->m[i] = static_cast<float>(luaL_checknumber(L, -1));
    lua_pop(L, 1);
  }
}

int ProgramSetUniformMat4(lua_State *L) {
  Mat44 m;
  CheckMatrix(L, 2, &m);
  // GL_FALSE means no transposing: the 16 numbers are already in GL's column-major order.
  glUniformMatrix4fv(Uniform(L), 1, GL_FALSE, m.m);
  return 0;
}

// --------------------------------------------------------------- mesh

// Vertices as the data libraries hand them out: position, normal, uv.
struct Vertex {
  // Eight floats, 32 bytes without padding. The normal starts at byte 12 and the uv at byte 24;
  // AddMesh and MeshDraw both write these offsets out, so a change to the fields must be made
  // there too.
  float x, y, z, nx, ny, nz, u, v;
};

// Uploads plain triangles without an index buffer, appends the mesh to the window and pushes its
// id. The return value of 1 counts that id, so callers can return it directly to Lua.
int AddMesh(lua_State *L, const std::vector<Vertex> &vertices) {
  SceneWindow &w = Window(L);
  SceneMesh mesh;
  glGenBuffers(1, &mesh.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  // Without vertex array objects the attribute setup below is not stored with the mesh, so
  // MeshDraw repeats it before drawing.
  if (glGenVertexArrays != nullptr) {
    glGenVertexArrays(1, &mesh.vertexArray);
    glBindVertexArray(mesh.vertexArray);
  }
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  // Positions, normals and uv go to attributes 0, 1 and 2, which the shaders must use for them.
  // The pointers refer to the buffer bound above.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(0));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(12));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(24));
  // The test also keeps glBindVertexArray from being called in a context where the function does
  // not exist.
  if (mesh.vertexArray != 0)
    glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Counts vertices, not triangles: a quad has 6.
  mesh.count = static_cast<GLsizei>(vertices.size());
  w.meshes.push_back(mesh);
  lua_pushinteger(L, static_cast<lua_Integer>(w.meshes.size()));
  return 1;
}

int MeshCreateQuad(lua_State *L) {
  // The corners run counter-clockwise seen from +z, where the normals point, so the quad faces the
  // viewer in GL's default winding.
  const Vertex a{-1, -1, 0, 0, 0, 1, 0, 0}, b{1, -1, 0, 0, 0, 1, 1, 0}, c{1, 1, 0, 0, 0, 1, 1, 1},
      d{-1, 1, 0, 0, 0, 1, 0, 1};
  // Two triangles that share the diagonal from a to c, with the shared corners repeated because
  // there are no indices.
  return AddMesh(L, {a, b, c, a, c, d});
}

// A surface of (segments + 1)^2 grid points as triangles; `at` gives the
// vertex for the grid coordinates s, t in 0..1.
template <typename Surface>
std::vector<Vertex> Grid(int segments, Surface at) {
  std::vector<Vertex> out;
  // Six vertices for each cell: 3 segments give 54, and 512 give 1572864 vertices, about 50 MB.
  // Converting first makes the product a size_t.
  out.reserve(size_t(segments) * segments * 6);
  for (int i = 0; i < segments; ++i) {
    for (int j = 0; j < segments; ++j) {
      // With 4 segments the steps are 0, 0.25, 0.5, 0.75 and 1. A cell's end is computed just like
      // the next cell's start, so neighbouring cells get identical corners and no cracks appear
      // between them.
      const float s0 = float(i) / segments, s1 = float(i + 1) / segments;
      const float t0 = float(j) / segments, t1 = float(j + 1) / segments;
      const Vertex a = at(s0, t0), b = at(s1, t0), c = at(s1, t1), d = at(s0, t1);
      // The triangles face the direction of the s tangent crossed with the t tangent, so a surface
      // chooses its front side by what it assigns to s and t.
      out.insert(out.end(), {a, b, c, a, c, d});
    }
  }
  return out;
}

// Three segments are the fewest that close a ring with some area; the upper limit bounds the
// memory Grid needs. The check comes before the cast to int.
int CheckSegments(lua_State *L, int index) {
  const lua_Integer n = luaL_checkinteger(L, index);
  luaL_argcheck(L, n >= 3 && n <= 512, index, "segments must be 3..512");
  return static_cast<int>(n);
}

int MeshCreateTorus(lua_State *L) {
  const float big = Float(L, 1), small = Float(L, 2);
  const float kTwoPi = 6.28318530718f;
  return AddMesh(L, Grid(CheckSegments(L, 3), [&](float s, float t) {
                   const float u = s * kTwoPi, v = t * kTwoPi;
                   const float nx = std::cos(u) * std::cos(v), ny = std::sin(u) * std::cos(v), nz = std::sin(v);
                   return Vertex{(big + small * std::cos(v)) * std::cos(u), (big + small * std::cos(v)) * std::sin(u),
                                 small * std::sin(v), nx, ny, nz, s, t};
                 }));
}

// The angle theta runs from the +y pole at t = 0 to the -y pole at t = 1, and phi once round the y
// axis. At a pole a whole row of grid points falls together, so one triangle of each cell there
// has practically no area. The normal is the unit position, scaled by the radius for the vertex.
int MeshCreateSphere(lua_State *L) {
  const float radius = Float(L, 1);
  const float kPi = 3.14159265359f;
  return AddMesh(L, Grid(CheckSegments(L, 2), [&](float s, float t) {
                   const float phi = s * 2.0f * kPi, theta = t * kPi;
                   const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta),
                               nz = std::sin(theta) * std::sin(phi);
                   return Vertex{radius * nx, radius * ny, radius * nz, nx, ny, nz, s, t};
                 }));
}

// Here s runs along z and t along x. That order makes the triangles from Grid face +y; with the
// two exchanged they would face down. Size 10 covers -5 to 5, and u grows with x because the uv
// pair is exchanged too.
int MeshCreatePlane(lua_State *L) {
  const float size = Float(L, 1);
  return AddMesh(L, Grid(CheckSegments(L, 2), [&](float s, float t) {
                   // Counter-clockwise seen from above.
                   return Vertex{(t - 0.5f) * size, 0.0f, (s - 0.5f) * size, 0, 1, 0, t, s};
                 }));
}

// Files the scenes read beside the program ("data/...", "./media/..."): a
// relative path is taken from the program's folder, not from whatever
// folder the program was started in.
std::string BesideProgram(SceneWindow &w, const char *path) {
  // A leading slash or backslash, or a drive letter such as C:, marks an absolute path, which is
  // returned unchanged. The test for an empty string comes first so that path[1] is not read past
  // its end.
  const bool absolute = path[0] == '/' || path[0] == '\\' || (path[0] != '\0' && path[1] == ':');
  if (absolute)
    return path;
  // Drops one leading ./ so that ./media/a.png and media/a.png give the same result.
  if ((path[0] == '.') && (path[1] == '/' || path[1] == '\\'))
    path += 2;
  // Nothing is put between the two parts, so the directory has to end with a separator.
  return std::string(w.engine.get_app_directory()) + path;
}

// The data library of run-parameter slot 0, loaded on the window's first
// request; null (traced once) when it cannot be bound.
const DataLibraryBinding *Library(lua_State *L) {
  SceneWindow &w = Window(L);
  // The two fields tell not tried from tried and failed. After a failure later requests get null
  // at once, without another load or another trace line.
  if (w.dataLibrary == nullptr && !w.dataLibraryTried) {
    w.dataLibraryTried = true;
    char name[260];
    qel_app_get_data_dynlib_filename(0, name, sizeof name);
    auto *library = new SceneDataLibrary;
    if (BindDataLibrary(name, kEmberonDataX64ExportNames, &library->binding) == DataLibraryBindResult::kOk) {
      // The window takes over the object, and the pointer returned below leads into it, so it
      // stays good as long as the window keeps the library.
      w.dataLibrary = library;
    } else {
      delete library;
      w.engine.trace_error("Window %s - unable to load the data library \"%s\".", w.attributes.name, name);
    }
  }
  return w.dataLibrary != nullptr ? &w.dataLibrary->binding : nullptr;
}

// Unfolds the library's indexed mesh into plain triangles for drawing and keeps an indexed copy
// with the mesh, which physx3.create_mesh needs. A missing library or key gives nil; inconsistent
// mesh data is a script error.
int MeshCreateFromDataLibrary(lua_State *L) {
  const char *key = luaL_checkstring(L, 1);
  const DataLibraryBinding *library = Library(L);
  if (library == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  const int vertexCount = library->meshVertexCount(key);
  const int faceCount = library->meshFaceCount(key);
  const MeshVertex *vertices = library->meshVertices(key);
  const MeshFace *faces = library->meshFaces(key);
  // The library's answers are checked together, so one that has a count but no data is treated
  // like an unknown key.
  if (vertexCount <= 0 || faceCount <= 0 || vertices == nullptr || faces == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  std::vector<Vertex> triangles;
  triangles.reserve(size_t(faceCount) * 3);
  for (int f = 0; f < faceCount; ++f) {
    for (uint32_t index : {faces[f].i0, faces[f].i1, faces[f].i2}) {
      // With 100 vertices, indices 0 to 99 pass. This loop visits the faces before they are copied
      // again below, so that second copy can use the indices unchecked.
      if (index >= uint32_t(vertexCount))
        return luaL_error(L, "mesh %s: face %d names vertex %u of %d", key, f, index, vertexCount);
      const MeshVertex &v = vertices[index];
      triangles.push_back(Vertex{v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v});
    }
  }
  // The same positions and faces for a physics plug-in's cooking.
  auto data = std::make_shared<qel3d::MeshData>();
  // Chooses the index width: with up to 65535 vertices the largest index is 65534, which fits in
  // 16 bits; larger meshes get 32. Allocating before AddMesh means a failure here adds no mesh to
  // the window.
  if (!data->allocate(uint32_t(vertexCount), uint32_t(faceCount), vertexCount <= 65535 ? 16 : 32, 3))
    return luaL_error(L, "mesh %s: out of memory", key);
  for (int i = 0; i < vertexCount; ++i)
    data->set_vertex_position(uint32_t(i), qel3d::vec4{vertices[i].x, vertices[i].y, vertices[i].z, 1});
  for (int f = 0; f < faceCount; ++f)
    data->set_face(uint32_t(f), faces[f].i0, faces[f].i1, faces[f].i2);
  const int results = AddMesh(L, triangles);
  // AddMesh has just appended the mesh, so back() is the one it made. Nothing may add another mesh
  // between the two lines.
  Window(L).meshes.back().data = std::move(data);
  return results;
}

// Draws with the program and state that are set at the moment; no program is chosen here. Without
// a second argument the mesh is drawn as triangles.
int MeshDraw(lua_State *L) {
  SceneWindow &w = Window(L);
  const lua_Integer id = luaL_checkinteger(L, 1);
  luaL_argcheck(L, id >= 1 && id <= lua_Integer(w.meshes.size()), 1, "no such mesh");
  const SceneMesh &mesh = w.meshes[size_t(id - 1)];
  const bool patches = lua_toboolean(L, 2) != 0;
  if (mesh.vertexArray != 0) {
    glBindVertexArray(mesh.vertexArray);
  } else {
    // Without a vertex array the layout is set anew for each draw, because another mesh may have
    // been set up since.
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(24));
  }
  if (patches) {
    // Mesa's software rasteriser drops whole patches when one draw's
    // tessellated output grows large: patches go in batches.
    const GLsizei kBatch = 3 * 128;
    // A tessellating program must be in use for this path, as GL_PATCHES needs one.
    glPatchParameteri(GL_PATCH_VERTICES, 3);
    for (GLsizei first = 0; first < mesh.count; first += kBatch)
      glDrawArrays(GL_PATCHES, first, mesh.count - first < kBatch ? mesh.count - first : kBatch);
  } else {
    glDrawArrays(GL_TRIANGLES, 0, mesh.count);
  }
  if (mesh.vertexArray != 0)
    glBindVertexArray(0);
  else
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  return 0;
}

// Position offsets of the instances of a mesh, as vec3 attribute 3 with one
// value per instance. Called again, the offsets are replaced (a frame's
// update of moving instances reuses the buffer and the scratch array).
int MeshSetInstances(lua_State *L) {
  SceneWindow &w = Window(L);
  const lua_Integer id = luaL_checkinteger(L, 1);
  luaL_argcheck(L, id >= 1 && id <= lua_Integer(w.meshes.size()), 1, "no such mesh");
  luaL_checktype(L, 2, LUA_TTABLE);
  SceneMesh &mesh = w.meshes[size_t(id - 1)];
  // The offsets are attached as part of the vertex array's state, so a mesh without one has
  // nowhere to keep them.
  if (mesh.vertexArray == 0)
    return luaL_error(L, "instancing needs a context with vertex array objects");
  const lua_Integer values = luaL_len(L, 2);
  // The table is flat: 12 numbers are 4 instances. An empty table passes and sets the instance
  // count to 0, after which draw_instanced accepts just 0.
  luaL_argcheck(L, values % 3 == 0 && values / 3 <= 1000000, 2, "offsets come in threes (at most 1000000)");
  // The array belongs to the window and serves whichever mesh is being updated. It keeps its
  // capacity between calls, so steady updates need no new memory.
  std::vector<float> &offsets = w.instanceScratch;
  offsets.resize(size_t(values));
  for (lua_Integer i = 0; i < values; ++i) {
    lua_rawgeti(L, 2, i + 1);
    // An entry that is not a number raises the error here, before any GL call, so the mesh keeps
    // its former offsets.
    offsets[size_t(i)] = static_cast<float>(luaL_checknumber(L, -1));
    lua_pop(L, 1);
  }
  glBindVertexArray(mesh.vertexArray);
  // The first call makes the buffer and records attribute 3 in the vertex array. Later calls just
  // bind the buffer, as the recorded setup still refers to it.
  if (mesh.instances == 0) {
    glGenBuffers(1, &mesh.instances);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), reinterpret_cast<void *>(0));
    // A divisor of 1 moves to the next offset once per instance; without it the attribute would
    // advance with each vertex.
    glVertexAttribDivisor(3, 1);
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
  }
  // Gives the buffer new storage of the current size, so the number of instances may grow or
  // shrink from call to call.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(offsets.size() * sizeof(float)), offsets.data(), GL_DYNAMIC_DRAW);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  mesh.instanceCount = static_cast<GLsizei>(values / 3);
  return 0;
}

int MeshDrawInstanced(lua_State *L) {
  SceneWindow &w = Window(L);
  const lua_Integer id = luaL_checkinteger(L, 1);
  luaL_argcheck(L, id >= 1 && id <= lua_Integer(w.meshes.size()), 1, "no such mesh");
  const SceneMesh &mesh = w.meshes[size_t(id - 1)];
  const lua_Integer count = luaL_checkinteger(L, 2);
  // Keeps GL from reading past the offsets. A smaller count is allowed and draws the first
  // instances of the list.
  luaL_argcheck(L, count >= 0 && count <= mesh.instanceCount, 2, "more instances than offsets");
  if (count == 0)
    return 0;
  glBindVertexArray(mesh.vertexArray);
  glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.count, static_cast<GLsizei>(count));
  glBindVertexArray(0);
  return 0;
}

// --------------------------------------------------------------- texture

int AddTexture(lua_State *L, const stbi_uc *pixels, int width, int height) {
  SceneWindow &w = Window(L);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // The minifying filter set next reads the smaller levels; without them the texture would be
  // incomplete and could not be sampled properly.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Leaves the active unit without a texture, so a script should load its textures first and bind
  // them afterwards.
  glBindTexture(GL_TEXTURE_2D, 0);
  w.textures.push_back(texture);
  lua_pushinteger(L, static_cast<lua_Integer>(w.textures.size()));
  return 1;
}

// Takes over the decoded pixels and frees them after the upload. Null pixels mean the decoder
// failed; that is traced and given to the script as nil, not raised as an error.
int TextureFromImage(lua_State *L, stbi_uc *pixels, int width, int height, const char *what) {
  if (pixels == nullptr) {
    Window(L).engine.trace_error("Texture %s - unable to decode the image.", what);
    lua_pushnil(L);
    return 1;
  }
  AddTexture(L, pixels, width, height);
  stbi_image_free(pixels);
  return 1;
}

int TextureLoadFromDataLibrary(lua_State *L) {
  const char *key = luaL_checkstring(L, 1);
  const DataLibraryBinding *library = Library(L);
  // Size 0 and null data stand in for a missing library, so a missing library and a missing key
  // end in the same test below.
  const int size = library != nullptr ? library->blobSize(key) : 0;
  const void *data = library != nullptr ? library->blobData(key) : nullptr;
  if (size <= 0 || data == nullptr) {
    Window(L).engine.trace_error("Texture %s - not in the data library.", key);
    lua_pushnil(L);
    return 1;
  }
  int width = 0, height = 0, channels = 0;
  // The final 4 makes the decoder deliver RGBA even for grey or RGB images, which the upload in
  // AddTexture relies on. The file's own channel count lands in channels and is not used.
  stbi_uc *pixels = stbi_load_from_memory(static_cast<const stbi_uc *>(data), size, &width, &height, &channels, 4);
  return TextureFromImage(L, pixels, width, height, key);
}

// The file is looked up beside the program, while a failure is traced with the path as the script
// wrote it.
int TextureLoadFromFile(lua_State *L) {
  const char *path = luaL_checkstring(L, 1);
  int width = 0, height = 0, channels = 0;
  stbi_uc *pixels = stbi_load(BesideProgram(Window(L), path).c_str(), &width, &height, &channels, 4);
  return TextureFromImage(L, pixels, width, height, path);
}

int TextureBind(lua_State *L) {
  SceneWindow &w = Window(L);
  const lua_Integer id = luaL_checkinteger(L, 1);
  const lua_Integer unit = luaL_optinteger(L, 2, 0);
  // Id 0 is allowed here, unlike for meshes, and means no texture.
  luaL_argcheck(L, id >= 0 && id <= lua_Integer(w.textures.size()), 1, "no such texture");
  luaL_argcheck(L, unit >= 0 && unit < 16, 2, "texture unit must be 0..15");
  glActiveTexture(GL_TEXTURE0 + GLenum(unit));
  glBindTexture(GL_TEXTURE_2D, id == 0 ? 0 : w.textures[size_t(id - 1)]);
  // Goes back to unit 0, because the functions that create textures bind them without choosing a
  // unit and would otherwise disturb the unit just set.
  glActiveTexture(GL_TEXTURE0);
  return 0;
}

// Reads the field from the table at argument 1 and overwrites just the components that are
// numbers, so the caller's defaults remain for the rest. A value of {0.2, 0.3} changes red and
// green; a missing field changes nothing.
void ColourField(lua_State *L, const char *name, float out[4]) {
  lua_getfield(L, 1, name);
  if (lua_istable(L, -1)) {
    for (int c = 0; c < 4; ++c) {
      lua_rawgeti(L, -1, c + 1);
      if (lua_isnumber(L, -1))
        out[c] = static_cast<float>(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

// Real integers are taken directly, since going through a floating-point number would round very
// large ones. Other numbers lose their fraction, so 256.7 gives 256, and values that are not
// numbers give the fallback.
lua_Integer IntegerField(lua_State *L, const char *name, lua_Integer fallback) {
  lua_getfield(L, 1, name);
  const lua_Integer v = lua_isinteger(L, -1) ? lua_tointeger(L, -1)
                        : lua_isnumber(L, -1) ? static_cast<lua_Integer>(lua_tonumber(L, -1))
                                              : fallback;
  lua_pop(L, 1);
  return v;
}

// A layer texture of fur shells (noise_fill.h), 8-bit or 32-bit float
// RGBA. An out-of-memory answer of the driver, or one injected by a test
// (VEXA_QEL_TEXTURE_OOM_AFTER), gives nil, "out of memory" and leaves no
// texture behind.
int TextureCreateNoise(lua_State *L) {
  SceneWindow &w = Window(L);
  luaL_checktype(L, 1, LUA_TTABLE);
  NoiseFill fill;
  // The fallback of 0 fails the range check below, so width and height have to be given, while
  // dots and seed may be left out.
  fill.width = static_cast<int>(IntegerField(L, "width", 0));
  fill.height = static_cast<int>(IntegerField(L, "height", 0));
  const lua_Integer dots = IntegerField(L, "dots", 0);
  luaL_argcheck(L, fill.width >= 1 && fill.width <= 16384 && fill.height >= 1 && fill.height <= 16384, 1,
                "width and height must be 1..16384");
  luaL_argcheck(L, dots >= 0 && dots <= 100000000, 1, "dots must be 0..100000000");
  fill.dots = static_cast<int>(dots);
  fill.seed = static_cast<std::uint32_t>(IntegerField(L, "seed", 1));
  ColourField(L, "shadow", fill.shadow);
  ColourField(L, "fur", fill.fur);
  lua_getfield(L, 1, "float");
  const bool floatTexels = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);

  const int injected = InjectedTextureOomAfter();
  // A negative setting turns the test aid off. With 2, two textures succeed and the third request
  // fails; with 0 the first one fails. Successes alone are counted, separately for each window.
  if (injected >= 0 && w.noiseTexturesMade >= injected) {
    lua_pushnil(L);
    lua_pushstring(L, "out of memory");
    return 2;
  }
  // GL keeps errors until they are read. Old ones are cleared here so that the check after the
  // upload cannot blame this texture for an earlier call.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Float texels take 16 bytes instead of 4: a 1024 x 1024 texture needs 16 MB rather than 4 MB,
  // both in the temporary array and in the texture.
  if (floatTexels) {
    std::vector<float> texels;
    FillNoise(fill, &texels);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, fill.width, fill.height, 0, GL_RGBA, GL_FLOAT, texels.data());
  } else {
    std::vector<std::uint8_t> texels;
    FillNoise(fill, &texels);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fill.width, fill.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  // No smaller levels are made here, so the filter must be one that does not use them; GL's
  // default would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The texture is deleted before it is listed or counted, so a script may ask again with a
  // smaller size and the ids carry on without a gap.
  if (glGetError() == GL_OUT_OF_MEMORY) {
    glDeleteTextures(1, &texture);
    lua_pushnil(L);
    lua_pushstring(L, "out of memory");
    return 2;
  }
  ++w.noiseTexturesMade;
  w.textures.push_back(texture);
  lua_pushinteger(L, static_cast<lua_Integer>(w.textures.size()));
  return 1;
}

// --------------------------------------------------------------- render_target

int TargetCreate(lua_State *L) {
  // Makes a colour texture and a depth buffer of the same size and ties them to a framebuffer. The
  // target is entered in the window's lists only after GL has accepted the combination.
  SceneWindow &w = Window(L);
  const lua_Integer width = luaL_checkinteger(L, 1), height = luaL_checkinteger(L, 2);
  luaL_argcheck(L, width >= 1 && width <= 8192, 1, "width must be 1..8192");
  luaL_argcheck(L, height >= 1 && height <= 8192, 2, "height must be 1..8192");
  const bool floatTexels = lua_toboolean(L, 3) != 0;
  SceneTarget target;
  target.width = static_cast<int>(width);
  target.height = static_cast<int>(height);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Null data reserves the texture without filling it, so the contents are undefined until the
  // script clears or draws into the target.
  glTexImage2D(GL_TEXTURE_2D, 0, floatTexels ? GL_RGBA16F : GL_RGBA8, target.width, target.height, 0, GL_RGBA,
               floatTexels ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Depth is kept in a renderbuffer, which serves the depth test but cannot be bound as a texture
  // by scripts.
  glGenRenderbuffers(1, &target.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target.width, target.height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &target.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
  // Whether a format can be drawn to may depend on the driver, for instance for float texels, so
  // the finished framebuffer is asked.
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Leaves the window's framebuffer bound, even if a render target was bound before the call. The
  // viewport is not changed, so a script should bind its target after creating others.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteRenderbuffers(1, &target.depth);
    glDeleteTextures(1, &texture);
    w.engine.trace_error("Window %s - render target %dx%d is not complete.", w.attributes.name, target.width,
                         target.height);
    lua_pushnil(L);
    return 1;
  }
  // The colour texture joins the ordinary texture list so that texture.bind accepts it. What the
  // target stores is that 1-based id, not the GL name: after five textures it is 6.
  w.textures.push_back(texture);
  target.texture = static_cast<int>(w.textures.size());
  w.targets.push_back(target);
  lua_pushinteger(L, static_cast<lua_Integer>(w.targets.size()));
  lua_pushinteger(L, target.texture);
  return 2;
}

// The viewport is not part of a framebuffer's state, so it has to be set along with the binding;
// otherwise drawing would keep the size of the former target.
int TargetBind(lua_State *L) {
  SceneWindow &w = Window(L);
  const lua_Integer id = luaL_checkinteger(L, 1);
  luaL_argcheck(L, id >= 0 && id <= lua_Integer(w.targets.size()), 1, "no such render target");
  if (id == 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    w.renderer->set_viewport(0, 0, w.width, w.height);
  } else {
    const SceneTarget &target = w.targets[size_t(id - 1)];
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    w.renderer->set_viewport(0, 0, target.width, target.height);
  }
  return 0;
}

// --------------------------------------------------------------- data, gpu

int DataGetText(lua_State *L) {
  const char *key = luaL_checkstring(L, 1);
  const DataLibraryBinding *library = Library(L);
  const int size = library != nullptr ? library->blobSize(key) : 0;
  const void *data = library != nullptr ? library->blobData(key) : nullptr;
  // An empty blob gives nil just like a missing one. Otherwise the string is made with its
  // explicit size, so zero bytes inside the data are kept.
  if (size <= 0 || data == nullptr)
    lua_pushnil(L);
  else
    lua_pushlstring(L, static_cast<const char *>(data), size_t(size));
  return 1;
}

int GpuGetTotalMemoryMb(lua_State *L) {
  lua_pushinteger(L, ProfileGpuTotalMemoryMb());
  return 1;
}

// --------------------------------------------------------------- state

void Switch(GLenum capability, bool on) {
  if (on)
    glEnable(capability);
  else
    glDisable(capability);
}

// As in the other switches, the argument follows Lua's truth rules: nil or nothing turns blending
// off, but the number 0 turns it on.
int StateBlending(lua_State *L) {
  Switch(GL_BLEND, lua_toboolean(L, 1) != 0);
  // Ordinary transparency: alpha 0.25 gives a quarter of the new colour and three quarters of the
  // old. The factors are set even when blending is turned off.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return 0;
}

int StateDepthTest(lua_State *L) {
  Switch(GL_DEPTH_TEST, lua_toboolean(L, 1) != 0);
  return 0;
}

int StateFaceCulling(lua_State *L) {
  Switch(GL_CULL_FACE, lua_toboolean(L, 1) != 0);
  return 0;
}

int StateWireframe(lua_State *L) {
  // Affects the polygons drawn afterwards, whatever the mesh, until it is turned off again.
  glPolygonMode(GL_FRONT_AND_BACK, lua_toboolean(L, 1) ? GL_LINE : GL_FILL);
  return 0;
}

// --------------------------------------------------------------- matrix

int PushMatrix(lua_State *L, const Mat44 &m) {
  // Each result is a new table, so a script may change it without altering another matrix. Element
  // m[0] becomes entry 1.
  lua_createtable(L, 16, 0);
  for (int i = 0; i < 16; ++i) {
    lua_pushnumber(L, m.m[i]);
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

// The empty braces zero the matrix; the four entries set here are its diagonal.
Mat44 Identity() {
  Mat44 m = {};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

int MatrixIdentity(lua_State *L) { return PushMatrix(L, Identity()); }

int MatrixPerspective(lua_State *L) {
  Mat44 m;
  m.Mat44Perspective(Float(L, 1), Float(L, 2), Float(L, 3), Float(L, 4), 0.0f);
  return PushMatrix(L, m);
}

int MatrixOrtho(lua_State *L) {
  Mat44 m;
  m.Mat44Ortho(Float(L, 1), Float(L, 2), Float(L, 3), Float(L, 4), Float(L, 5), Float(L, 6));
  return PushMatrix(L, m);
}

int MatrixLookAt(lua_State *L) {
  const float eye[3] = {Float(L, 1), Float(L, 2), Float(L, 3)};
  const float target[3] = {Float(L, 4), Float(L, 5), Float(L, 6)};
  const float up[3] = {Float(L, 7), Float(L, 8), Float(L, 9)};
  Mat44 m;
  m.Mat44LookAt(eye, target, up);
  return PushMatrix(L, m);
}

int MatrixRotation(lua_State *L) {
  Mat44 m;
  m.Mat44RotationEuler(Float(L, 1), Float(L, 2), Float(L, 3));
  return PushMatrix(L, m);
}

// Entries 12 to 14 are the fourth column, which moves points: translation(2, 0, 0) takes (1, 1, 1)
// to (3, 1, 1).
int MatrixTranslation(lua_State *L) {
  Mat44 m = Identity();
  m.m[12] = Float(L, 1);
  m.m[13] = Float(L, 2);
  m.m[14] = Float(L, 3);
  return PushMatrix(L, m);
}

// A physics pose: the rotation of a unit quaternion (x, y, z, w), then the
// translation.
int MatrixPose(lua_State *L) {
  // The arguments start with the position, so the quaternion is read from 4 to 7. It is not
  // normalised here; one of another length would distort the shape as well as turn it.
  const float x = Float(L, 4), y = Float(L, 5), z = Float(L, 6), w = Float(L, 7);
  Mat44 m = Identity();
  // The three columns are where the x, y and z axes end up. A quarter turn about z, with z and w
  // about 0.7071, gives m[0] = 0 and m[1] = 1, so the x axis turns into the y axis.
  m.m[0] = 1 - 2 * (y * y + z * z);
  m.m[1] = 2 * (x * y + z * w);
  m.m[2] = 2 * (x * z - y * w);
  m.m[4] = 2 * (x * y - z * w);
  m.m[5] = 1 - 2 * (x * x + z * z);
  m.m[6] = 2 * (y * z + x * w);
  m.m[8] = 2 * (x * z + y * w);
  m.m[9] = 2 * (y * z - x * w);
  m.m[10] = 1 - 2 * (x * x + y * y);
  // The position goes into the fourth column unrotated, so points are turned about the origin
  // first and moved afterwards.
  m.m[12] = Float(L, 1);
  m.m[13] = Float(L, 2);
  m.m[14] = Float(L, 3);
  return PushMatrix(L, m);
}

int MatrixScaling(lua_State *L) {
  Mat44 m = Identity();
  m.m[0] = Float(L, 1);
  m.m[5] = Float(L, 2);
  m.m[10] = Float(L, 3);
  return PushMatrix(L, m);
}

// Both tables are copied before the product is formed, so neither is changed and the same table
// may be given twice.
int MatrixMultiply(lua_State *L) {
  Mat44 a, b, product;
  CheckMatrix(L, 1, &a);
  CheckMatrix(L, 2, &b);
  a.Mat44Multiply(product, b);
  return PushMatrix(L, product);
}

// --------------------------------------------------------------- text

int TextLoadFont(lua_State *L) {
  SceneWindow &w = Window(L);
  const char *path = luaL_checkstring(L, 1);
  auto *font = new BitmapFont;
  std::string error;
  // Loads into a separate object, so after a failure the window keeps the font it had. The script
  // gets false and the reason rather than an error.
  if (!LoadBitmapFont(w.engine, BesideProgram(w, path).c_str(), font, &error)) {
    // A load can fail part of the way through, so whatever the font already holds is released
    // before the object is deleted.
    ReleaseBitmapFont(*font);
    delete font;
    w.engine.trace_error("Window %s - %s", w.attributes.name, error.c_str());
    lua_pushboolean(L, 0);
    lua_pushstring(L, error.c_str());
    return 2;
  }
  // The former font is released only now that its replacement is ready. Deleting the object is a
  // separate step from releasing what it holds.
  if (w.bitmapFont != nullptr) {
    ReleaseBitmapFont(*w.bitmapFont);
    delete w.bitmapFont;
  }
  w.bitmapFont = font;
  lua_pushboolean(L, 1);
  return 1;
}

// Uses the bitmap font once load_font has succeeded, otherwise a default font made on the first
// call. The bitmap path takes fractional positions and a scale; the default one needs whole
// pixels, so x = 10.5 is a script error there, and it ignores the scale.
int TextDraw(lua_State *L) {
  SceneWindow &w = Window(L);
  if (w.bitmapFont != nullptr) {
    const float rgba[4] = {Float(L, 3), Float(L, 4), Float(L, 5), Float(L, 6)};
    DrawBitmapText(*w.bitmapFont, w.width, w.height, Float(L, 1), Float(L, 2), rgba,
                   static_cast<float>(luaL_optnumber(L, 8, 1.0)), luaL_checkstring(L, 7));
    return 0;
  }
  if (w.font == nullptr) {
    w.font = new qel3d::Font;
    if (!w.font->create(w.renderer, &w.render, "Arial", 16)) {
      delete w.font;
      // Set back to null so that the next call tries again instead of using a deleted font.
      w.font = nullptr;
      return luaL_error(L, "no font for the text module");
    }
  }
  // Set before each text because the window's size may have changed since the last one.
  w.font->set_viewport(0, 0, w.width, w.height);
  w.font->draw_text(static_cast<int>(luaL_checkinteger(L, 1)), static_cast<int>(luaL_checkinteger(L, 2)),
                    qel3d::vec4{Float(L, 3), Float(L, 4), Float(L, 5), Float(L, 6)}, luaL_checkstring(L, 7));
  // Text drawing may leave another program bound. The script's own is bound again so that its next
  // uniforms and draws reach the program it chose.
  if (w.currentProgram != 0)
    glUseProgram(w.currentProgram);
  return 0;
}

}  // namespace

// Lets the other script modules reach the window without knowing the registry key; the particle
// and physics functions use it.
SceneWindow &SceneWindowOf(lua_State *L) { return Window(L); }

void OpenSceneScriptModules(lua_State *L, SceneWindow *window, const char *prefix) {
  // Lua stores the bare pointer and neither owns nor frees the window, so the window must outlive
  // any script call made in this state.
  lua_pushlightuserdata(L, window);
  lua_setfield(L, LUA_REGISTRYINDEX, kWindowKey);
  // Null is treated as an empty prefix, because a std::string must not be built from null. A
  // prefix of my_ would give modules such as my_window and my_mesh.
  const std::string p = prefix != nullptr ? prefix : "";
  // The strings are the names scripts call, so renaming one breaks scenes that use it. As in the
  // tables below, the null entry ends the list for the registration.
  static const luaL_Reg kWindow[] = {{"get_size", WindowGetSize},
                                     {"get_time", WindowGetTime},
                                     {"get_frame_time", WindowGetFrameTime},
                                     {"clear", WindowClear},
                                     {"viewport", WindowViewport},
                                     {"set_progress", WindowSetProgress},
                                     {"get_renderer_name", WindowGetRendererName},
                                     {"get_gl_version", WindowGetGlVersion},
                                     {"get_mouse", WindowGetMouse},
                                     {"get_dropped_files", WindowGetDroppedFiles},
                                     {"read_pixel", WindowReadPixel},
                                     {"trace", WindowTrace},
                                     {"fill_rect", WindowFillRect},
                                     {nullptr, nullptr}};
  static const luaL_Reg kProgram[] = {{"use", ProgramUse},
                                      {"set_uniform_1i", ProgramSetUniform1i},
                                      {"set_uniform_1f", ProgramSetUniform1f},
                                      {"set_uniform_4f", ProgramSetUniform4f},
                                      {"set_uniform_mat4", ProgramSetUniformMat4},
                                      {nullptr, nullptr}};
  static const luaL_Reg kMesh[] = {{"create_quad", MeshCreateQuad},
                                   {"create_torus", MeshCreateTorus},
                                   {"create_sphere", MeshCreateSphere},
                                   {"create_plane", MeshCreatePlane},
                                   {"create_from_data_library", MeshCreateFromDataLibrary},
                                   {"draw", MeshDraw},
                                   {"set_instances", MeshSetInstances},
                                   {"draw_instanced", MeshDrawInstanced},
                                   {nullptr, nullptr}};
  static const luaL_Reg kTexture[] = {{"load_from_data_library", TextureLoadFromDataLibrary},
                                      {"load_from_file", TextureLoadFromFile},
                                      {"bind", TextureBind},
                                      {"create_noise", TextureCreateNoise},
                                      {nullptr, nullptr}};
  static const luaL_Reg kState[] = {{"blending", StateBlending},
                                    {"depth_test", StateDepthTest},
                                    {"face_culling", StateFaceCulling},
                                    {"wireframe", StateWireframe},
                                    {nullptr, nullptr}};
  static const luaL_Reg kMatrix[] = {{"identity", MatrixIdentity},       {"perspective", MatrixPerspective},
                                     {"ortho", MatrixOrtho},             {"look_at", MatrixLookAt},
                                     {"rotation", MatrixRotation},       {"translation", MatrixTranslation},
                                     {"scaling", MatrixScaling},         {"multiply", MatrixMultiply},
                                     {"pose", MatrixPose},
                                     {nullptr, nullptr}};
  static const luaL_Reg kText[] = {{"draw", TextDraw}, {"load_font", TextLoadFont}, {nullptr, nullptr}};
  static const luaL_Reg kTarget[] = {{"create", TargetCreate}, {"bind", TargetBind}, {nullptr, nullptr}};
  static const luaL_Reg kData[] = {{"get_text", DataGetText}, {nullptr, nullptr}};
  static const luaL_Reg kGpu[] = {{"get_total_memory_mb", GpuGetTotalMemoryMb}, {nullptr, nullptr}};
  // A new function needs just its table entry, while a new module needs a call here as well.
  RegisterScriptModule(L, (p + "window").c_str(), kWindow);
  RegisterScriptModule(L, (p + "gpu_program").c_str(), kProgram);
  RegisterScriptModule(L, (p + "mesh").c_str(), kMesh);
  RegisterScriptModule(L, (p + "texture").c_str(), kTexture);
  RegisterScriptModule(L, (p + "state").c_str(), kState);
  RegisterScriptModule(L, (p + "matrix").c_str(), kMatrix);
  RegisterScriptModule(L, (p + "text").c_str(), kText);
  RegisterScriptModule(L, (p + "render_target").c_str(), kTarget);
  RegisterScriptModule(L, (p + "data").c_str(), kData);
  RegisterScriptModule(L, (p + "gpu").c_str(), kGpu);
}
