// Meshes and vertex pools of the kernel.

#include "qel3d_mesh.h"

#include <cstring>
#include <new>
#include <vector>

namespace qel3d {

// Stores the vertex and face arrays of a mesh, and the position and color arrays of a vertex pool,
// as heap blocks behind each class's impl_ pointer. An allocate call first drops the old contents,
// fills the arrays with defaults and sets the counts last, so a failed call leaves an empty
// object. The per-element accessors check their index against those counts, while the pointer
// getters hand out the storage itself, which stays valid until the next allocate, release or
// destruction. Change marks are plain flags that the caller sets and clears; writing data does not
// touch them.
struct MeshData::Impl {
  uint32_t numVertices = 0;
  uint32_t numFaces = 0;
  int indexSize = 0;
  int positionComponents = 0;
  std::vector<float> positions;
  std::vector<vec3> normals;
  std::vector<float> texcoords;
  std::vector<uint16_t> indices16;
  std::vector<uint32_t> indices32;
  bool positionsChanged = false;
  bool normalsChanged = false;
};

MeshData::MeshData() : impl_(new Impl) {}
MeshData::~MeshData() { delete impl_; }

// Releases before it checks the arguments, so even a rejected call discards the previous mesh.
// Position buffers hold 3 or 4 floats per vertex: 10 vertices with 4 components take 40 floats.
bool MeshData::allocate(uint32_t numVertices, uint32_t numFaces, int indexSize, int positionComponents) {
  release();
  if (numVertices == 0 || numFaces == 0 || (indexSize != 16 && indexSize != 32) ||
      (positionComponents != 3 && positionComponents != 4))
    return false;
  // A 16-bit index reaches 65535, so 65536 vertices is the largest mesh it can address.
  if (indexSize == 16 && numVertices > 65536u)
    return false;
  try {
    Impl &m = *impl_;
    m.positions.assign(size_t(numVertices) * positionComponents, 0.0f);
    // The fourth component starts at 1, matching the w that get_vertex_position supplies for
    // three-component meshes.
    if (positionComponents == 4) {
      for (uint32_t i = 0; i < numVertices; ++i)
        m.positions[size_t(i) * 4 + 3] = 1.0f;
    }
    m.normals.assign(numVertices, vec3{0.0f, 0.0f, 1.0f});
    m.texcoords.assign(size_t(numVertices) * 2, 0.0f);
    // Just one of the two index arrays is filled; the other stays empty, and indexSize tells the
    // accessors which one to use. All indices start at 0, so each face is degenerate until
    // set_face or a direct write fills it.
    if (indexSize == 16)
      m.indices16.assign(size_t(numFaces) * 3, 0);
    else
      m.indices32.assign(size_t(numFaces) * 3, 0);
    // The sizes are published after the last allocation that can throw. The accessors trust them
    // as bounds, so they must not be nonzero while an array is still missing.
    m.numVertices = numVertices;
    m.numFaces = numFaces;
    m.indexSize = indexSize;
    m.positionComponents = positionComponents;
  } catch (const std::bad_alloc &) {
    // Some arrays may already be filled when a later one runs out of memory; releasing returns the
    // mesh to its empty state.
    release();
    return false;
  }
  return true;
}

void MeshData::release() {
  Impl &m = *impl_;
  // Assigning a fresh Impl frees the vectors and also resets the counts and both change marks.
  // impl_ itself stays allocated, so the object can be used again.
  m = Impl();
}

uint32_t MeshData::get_num_vertices() const { return impl_->numVertices; }
uint32_t MeshData::get_num_faces() const { return impl_->numFaces; }
int MeshData::get_index_size() const { return impl_->indexSize; }
int MeshData::get_position_components() const { return impl_->positionComponents; }

float *MeshData::get_positions() { return impl_->positions.empty() ? nullptr : impl_->positions.data(); }
vec3 *MeshData::get_normals() { return impl_->normals.empty() ? nullptr : impl_->normals.data(); }
float *MeshData::get_texcoords() { return impl_->texcoords.empty() ? nullptr : impl_->texcoords.data(); }

// The caller must read the result as uint16_t or uint32_t according to get_index_size. An empty
// mesh has index size 0 and gives null.
void *MeshData::get_indices() {
  if (impl_->indexSize == 16)
    return impl_->indices16.data();
  if (impl_->indexSize == 32)
    return impl_->indices32.data();
  return nullptr;
}

vec4 MeshData::get_vertex_position(uint32_t i) const {
  const Impl &m = *impl_;
  if (i >= m.numVertices)
    return vec4{0.0f, 0.0f, 0.0f, 1.0f};
  const float *p = &m.positions[size_t(i) * m.positionComponents];
  return vec4{p[0], p[1], p[2], m.positionComponents == 4 ? p[3] : 1.0f};
}

// An index out of range is ignored. With three components p.w is dropped and later reads back as
// 1.
void MeshData::set_vertex_position(uint32_t i, const vec4 &p) {
  Impl &m = *impl_;
  if (i >= m.numVertices)
    return;
  float *out = &m.positions[size_t(i) * m.positionComponents];
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
  if (m.positionComponents == 4)
    out[3] = p.w;
}

vec3 MeshData::get_vertex_normal(uint32_t i) const {
  return i < impl_->numVertices ? impl_->normals[i] : vec3{0.0f, 0.0f, 0.0f};
}

void MeshData::set_vertex_normal(uint32_t i, const vec3 &n) {
  if (i < impl_->numVertices)
    impl_->normals[i] = n;
}

bool MeshData::get_face(uint32_t i, uint32_t *a, uint32_t *b, uint32_t *c) const {
  const Impl &m = *impl_;
  if (i >= m.numFaces || a == nullptr || b == nullptr || c == nullptr)
    return false;
  const size_t k = size_t(i) * 3;
  if (m.indexSize == 16) {
    *a = m.indices16[k];
    *b = m.indices16[k + 1];
    *c = m.indices16[k + 2];
  } else {
    *a = m.indices32[k];
    *b = m.indices32[k + 1];
    *c = m.indices32[k + 2];
  }
  return true;
}

bool MeshData::set_face(uint32_t i, uint32_t a, uint32_t b, uint32_t c) {
  Impl &m = *impl_;
  // Checking all three corners before writing keeps a rejected face unchanged. It also makes the
  // narrowing to uint16_t below lossless, since allocate caps 16-bit meshes at 65536 vertices.
  if (i >= m.numFaces || a >= m.numVertices || b >= m.numVertices || c >= m.numVertices)
    return false;
  const size_t k = size_t(i) * 3;
  if (m.indexSize == 16) {
    m.indices16[k] = static_cast<uint16_t>(a);
    m.indices16[k + 1] = static_cast<uint16_t>(b);
    m.indices16[k + 2] = static_cast<uint16_t>(c);
  } else {
    m.indices32[k] = a;
    m.indices32[k + 1] = b;
    m.indices32[k + 2] = c;
  }
  return true;
}

void MeshData::mark_positions_changed() { impl_->positionsChanged = true; }
void MeshData::mark_normals_changed() { impl_->normalsChanged = true; }
bool MeshData::positions_changed() const { return impl_->positionsChanged; }
bool MeshData::normals_changed() const { return impl_->normalsChanged; }

void MeshData::clear_change_marks() {
  impl_->positionsChanged = false;
  impl_->normalsChanged = false;
}

// The positions are the main copy and raw is an optional second one with three floats per vertex.
// An empty raw vector is itself the sign that the pool was allocated without it.
struct VertexPool::Impl {
  uint32_t numVertices = 0;
  std::vector<vec4> positions;
  std::vector<vec4> colors;
  std::vector<float> raw;  // packed x, y, z; empty when the pool keeps none
  bool positionsChanged = false;
};

VertexPool::VertexPool() : impl_(new Impl) {}
VertexPool::~VertexPool() { delete impl_; }

bool VertexPool::allocate(uint32_t numVertices, bool rawPositions) {
  release();
  if (numVertices == 0)
    return false;
  try {
    Impl &p = *impl_;
    p.positions.assign(numVertices, vec4{0.0f, 0.0f, 0.0f, 1.0f});
    p.colors.assign(numVertices, vec4{1.0f, 1.0f, 1.0f, 1.0f});
    if (rawPositions)
      p.raw.assign(size_t(numVertices) * 3, 0.0f);
    p.numVertices = numVertices;
  } catch (const std::bad_alloc &) {
    release();
    return false;
  }
  return true;
}

void VertexPool::release() { *impl_ = Impl(); }

uint32_t VertexPool::get_num_vertices() const { return impl_->numVertices; }
vec4 *VertexPool::get_positions() { return impl_->positions.empty() ? nullptr : impl_->positions.data(); }
vec4 *VertexPool::get_colors() { return impl_->colors.empty() ? nullptr : impl_->colors.data(); }
float *VertexPool::get_raw_positions() { return impl_->raw.empty() ? nullptr : impl_->raw.data(); }

// Needed after writing through the get_positions pointer, which leaves the raw copy behind;
// set_vertex_position updates both by itself. Vertex 2 goes to raw elements 6, 7 and 8, and w is
// dropped.
void VertexPool::sync_raw_positions_from_positions() {
  Impl &p = *impl_;
  if (p.raw.empty())
    return;
  for (uint32_t i = 0; i < p.numVertices; ++i) {
    p.raw[size_t(i) * 3] = p.positions[i].x;
    p.raw[size_t(i) * 3 + 1] = p.positions[i].y;
    p.raw[size_t(i) * 3 + 2] = p.positions[i].z;
  }
}

vec4 VertexPool::get_vertex_position(uint32_t i) const {
  return i < impl_->numVertices ? impl_->positions[i] : vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

void VertexPool::set_vertex_position(uint32_t i, const vec4 &v) {
  Impl &p = *impl_;
  if (i >= p.numVertices)
    return;
  p.positions[i] = v;
  if (!p.raw.empty()) {
    p.raw[size_t(i) * 3] = v.x;
    p.raw[size_t(i) * 3 + 1] = v.y;
    p.raw[size_t(i) * 3 + 2] = v.z;
  }
}

void VertexPool::mark_positions_changed() { impl_->positionsChanged = true; }
bool VertexPool::positions_changed() const { return impl_->positionsChanged; }
void VertexPool::clear_change_marks() { impl_->positionsChanged = false; }

}  // namespace qel3d
