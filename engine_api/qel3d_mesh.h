// Geometry containers that the engine's scenes draw and that plug-ins read
// and write: meshes (vertices and indexed triangles), vertex pools (point
// clouds such as particles) and the particle emitter record.
//
// The engine owns these objects; a plug-in receives them as pointers for
// the duration of one call and must not keep them.
#pragma once

#include "qel3d_math.h"
#include "qel_export.h"

#include <cstdint>

namespace qel3d {

// A triangle mesh: per-vertex position, normal and texture coordinates, and
// three indices per face.
//
// Positions are stored either as 3 floats (x, y, z) or as 4 floats (x, y,
// z, w) per vertex, as chosen at allocation; a cloth mesh keeps 4 floats,
// with w the particle's inverse mass. Indices are 16 or 32 bits wide.
class QEL3D_API MeshData {
public:
  MeshData();
  ~MeshData();
  MeshData(const MeshData &) = delete;
  MeshData &operator=(const MeshData &) = delete;

  // Sizes every array, filled with zeros (normals (0, 0, 1), w = 1). False,
  // leaving an empty mesh, when a count is 0, `indexSize` is not 16 or 32,
  // `positionComponents` is not 3 or 4, a count does not fit the index size,
  // or memory runs out.
  bool allocate(uint32_t numVertices, uint32_t numFaces, int indexSize, int positionComponents);
  // Frees the arrays; the mesh is empty again.
  void release();

  uint32_t get_num_vertices() const;
  uint32_t get_num_faces() const;
  int get_index_size() const;           // 16 or 32 (0 while empty)
  int get_position_components() const;  // 3 or 4 (0 while empty)

  // Raw arrays, null while empty:
  float *get_positions();  // num_vertices x position_components floats
  vec3 *get_normals();     // num_vertices
  float *get_texcoords();  // num_vertices x 2 floats (u, v)
  void *get_indices();     // num_faces x 3 of uint16_t or uint32_t (index size)

  // Element access; an index out of range reads (0, 0, 0, 1) or 0 and
  // writes nothing.
  vec4 get_vertex_position(uint32_t i) const;  // w = 1 for 3-float meshes
  void set_vertex_position(uint32_t i, const vec4 &p);  // w kept only by 4-float meshes
  vec3 get_vertex_normal(uint32_t i) const;
  void set_vertex_normal(uint32_t i, const vec3 &n);
  bool get_face(uint32_t i, uint32_t *a, uint32_t *b, uint32_t *c) const;
  bool set_face(uint32_t i, uint32_t a, uint32_t b, uint32_t c);  // false for an index >= num_vertices

  // Change marks: whoever writes positions or normals marks them so that the
  // renderer uploads them again before the next draw, which clears them.
  void mark_positions_changed();
  void mark_normals_changed();
  bool positions_changed() const;
  bool normals_changed() const;
  void clear_change_marks();

private:
  struct Impl;
  Impl *impl_;
};

// A pool of points (x, y, z, 1) with a colour each, drawn as point sprites or
// instances. A pool may also keep a packed (x, y, z) copy of its positions
// (the raw position array, 12-byte stride) for libraries that take that
// layout directly.
class QEL3D_API VertexPool {
public:
  VertexPool();
  ~VertexPool();
  VertexPool(const VertexPool &) = delete;
  VertexPool &operator=(const VertexPool &) = delete;

  // Sizes the pool: positions (0, 0, 0, 1), colours (1, 1, 1, 1) and, with
  // `rawPositions`, the packed array. False, leaving an empty pool, for a
  // count of 0 or when memory runs out.
  bool allocate(uint32_t numVertices, bool rawPositions);
  void release();

  uint32_t get_num_vertices() const;  // 0 while empty
  vec4 *get_positions();              // num_vertices, null while empty
  vec4 *get_colors();                 // num_vertices, null while empty
  // The packed (x, y, z) array, or null when the pool keeps none. Writers of
  // one array keep the other in step (sync_raw_positions copies one way).
  float *get_raw_positions();
  void sync_raw_positions_from_positions();

  vec4 get_vertex_position(uint32_t i) const;  // (0, 0, 0, 1) out of range
  void set_vertex_position(uint32_t i, const vec4 &p);  // also updates the raw array

  void mark_positions_changed();
  bool positions_changed() const;
  void clear_change_marks();

private:
  struct Impl;
  Impl *impl_;
};

// The state of one particle emitter, shared between the engine (which fills
// the create and release lists each frame) and a physics plug-in (which
// empties them). Slots 0 .. capacity - 1 each hold one particle.
//
// - `release_indices[0 .. num_to_release)`: slots whose particles are to go;
//   the consumer releases only those whose `alive` flag is 1, clears their
//   flags, lowers `num_alive` and sets `num_to_release` to 0.
// - `create_indices[0 .. num_to_create)`: slots to fill with new particles at
//   `positions[slot]`; the consumer sets their flags to 1, raises
//   `num_alive` by the number created and sets `num_to_create` to 0.
// - `positions[slot]`: (x, y, z, 1), written by the engine for new particles
//   and by the consumer when it reads positions back.
//
// The arrays hold `capacity` elements each and belong to the engine.
struct ParticleEmitterRecord {
  uint64_t capacity;
  uint64_t num_to_release;
  uint64_t *release_indices;
  uint32_t *alive;  // per slot: 1 alive, 0 free
  uint64_t num_alive;
  uint64_t num_to_create;
  uint64_t *create_indices;
  vec4 *positions;
};

}  // namespace qel3d
