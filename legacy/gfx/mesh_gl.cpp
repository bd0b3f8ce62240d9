/*
 * Draws a mesh through OpenGL along several paths: fixed-function arrays packed in one vertex
 * buffer, generic attributes with a buffer each, a vertex array object over those same attribute
 * buffers, and a second vertex set with buffers of its own. Buffers are made on first use, and all
 * but the second set share one index buffer. In the split paths bind comes before draw and unbind
 * last, because unbind undoes what bind recorded in the mesh. Replaced arrays are noticed at the
 * next bind or render, which releases every GL object and builds again.
 */
#include <initializer_list>

#include "mesh.h"
#include "nyx5_gl.h"

namespace {

// A reference and not a copy, so each test below sees the pointers the table holds at the time of
// the call.
const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;

bool HaveBufferEntryPoints() {
  return gl.GenBuffers && gl.BindBuffer && gl.BufferData && gl.BufferSubData;
}

// The divisor and instanced-draw entry points are left out here; they are tested where they are
// used.
bool HaveAttributeEntryPoints() {
  return HaveBufferEntryPoints() && gl.VertexAttribPointer && gl.EnableVertexAttribArray &&
         gl.DisableVertexAttribArray;
}

// Stands in when the caller passes null settings. The result is a local copy in each method, so
// dirty flags cleared in it do not outlive the call.
cMeshDrawSettings Defaults() {
  cMeshDrawSettings settings;
  NYX5_InitMeshDrawSettings(&settings);
  return settings;
}

// While a buffer is bound to GL_ARRAY_BUFFER, the pointer argument of the gl*Pointer calls is read
// as a byte offset into that buffer.
const void *Offset(GLintptr bytes) {
  return reinterpret_cast<const void *>(bytes);
}

// Locations a 32-bit mask can record; every driver has at most 32 generic
// attributes in practice (16 is the usual limit).
bool UsableLocation(int32_t location) {
  // The lower bound rejects the -1 of an attribute without a location; the upper one keeps 1u <<
  // location within the 32 bits of the mask.
  return location >= 0 && location < 32;
}

}  // namespace

// ------------------------------------------------------------------ helpers

vec4 *cMesh::attributeArray(int attribute) const {
  switch (attribute) {
    case kPositions: return positions;
    case kNormals: return normals;
    case kColors: return colors;
    case kTexcoords: return texcoords;
    case kTangents: return tangents;
  }
  return nullptr;
}

// Gives the shader location for an attribute; an unknown attribute gives -1, which UsableLocation
// turns down.
int32_t cMesh::attributeLocation(int attribute) const {
  switch (attribute) {
    case kPositions: return positionLocation;
    case kNormals: return normalLocation;
    case kColors: return colorLocation;
    case kTexcoords: return texcoordLocation;
    case kTangents: return tangentLocation;
  }
  return -1;
}

// An attribute takes part only if its array exists and its setting is on. Positions have no
// switch: they are selected whenever they are present.
bool cMesh::attributeSelected(int attribute, const cMeshDrawSettings &settings) const {
  if (!attributeArray(attribute)) return false;
  switch (attribute) {
    case kPositions: return true;
    case kNormals: return settings.useNormals != 0;
    case kColors: return settings.useColors != 0;
    case kTexcoords: return settings.useTexcoords != 0;
    case kTangents: return settings.useTangents != 0;
  }
  return false;
}

uint8_t *cMesh::dirtyFlag(int attribute, cMeshDrawSettings &settings) {
  // Indexed directly by the attribute constant with no range check, so the entries must stay in
  // the order of the constants' values and the argument must lie in 0 to kAttributeCount - 1.
  static uint8_t cMeshDrawSettings::*const kFlags[kAttributeCount] = {
      &cMeshDrawSettings::dirtyPositions, &cMeshDrawSettings::dirtyNormals,
      &cMeshDrawSettings::dirtyColors, &cMeshDrawSettings::dirtyTexcoords,
      &cMeshDrawSettings::dirtyTangents};
  return &(settings.*kFlags[attribute]);
}

GLenum cMesh::indexType() const {
  // indexSize 2 stands for 32-bit indices, not for two bytes. The buffer sizes and byte offsets
  // elsewhere use the same test and have to agree with this type.
  return indexSize == 2 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

// Creates the shared index buffer on first use and binds it.
bool cMesh::ensureIndexBuffer(GLenum usage) {
  const void *indices = indexSize == 2 ? static_cast<const void *>(indices32)
                                       : static_cast<const void *>(indices16);
  if (!indexBuffer) {
    // With no indices or no faces nothing is created and indexBuffer stays 0, which the draw
    // methods test before drawing.
    if (!indices || faceCount == 0) return false;
    gl.GenBuffers(1, &indexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // For 100 faces this is 300 indices: 1200 bytes at 32 bits, 600 at 16.
    const GLsizeiptr bytes = GLsizeiptr(faceCount) * 3 * (indexSize == 2 ? 4 : 2);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, indices, usage);
    return true;
  }
  // An existing buffer is only bound again; usage and the index arrays matter just at creation.
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  return true;
}

// Buffers made from arrays that were replaced since (a shape generated
// again, new vertex or face arrays) are dropped, to be made again from the
// arrays of now.
void cMesh::dropStaleBuffersOpenGL() {
  // Has to run before a path tests its buffer names, or it would go on with buffers of the old
  // sizes. releaseOpenGL clears the flag, so the drop happens once per change.
  if (glBuffersStale) releaseOpenGL();
}

// A core-profile context draws nothing without a vertex array object bound:
// the generic-attribute and second-set paths bring their own there.
void cMesh::beginCoreArray() {
  // Outside a core profile this does nothing and coreArrayBound stays as it was, so the matching
  // endCoreArray has nothing to undo.
  if (!NYX5_IsCoreProfileOpenGL() || !gl.BindVertexArray || !gl.GenVertexArrays) return;
  if (!coreVertexArray) gl.GenVertexArrays(1, &coreVertexArray);
  gl.BindVertexArray(coreVertexArray);
  // Remembered so that endCoreArray unbinds only what was bound here.
  coreArrayBound = true;
}

// Call it after the attributes are disabled: the enable state belongs to the bound array object,
// so unbinding first would leave it enabled in there.
void cMesh::endCoreArray() {
  if (!coreArrayBound) return;
  gl.BindVertexArray(0);
  coreArrayBound = false;
}

// ------------------------------------------------------------------ fixed function

bool cMesh::bindOpenGL(cMeshDrawSettings *settingsIn) {
  if (!HaveBufferEntryPoints()) return false;
  dropStaleBuffersOpenGL();
  cMeshDrawSettings defaults = Defaults();
  cMeshDrawSettings &settings = settingsIn ? *settingsIn : defaults;
  // Cleared before the early return below, so an unbind after an empty bind disables nothing.
  fixedClientArrays = 0;
  fixedTangents = false;
  // A mesh without vertices counts as success; false is kept for missing buffer entry points.
  if (!positions || vertexCount == 0) return true;
  const GLsizeiptr block = GLsizeiptr(vertexCount) * sizeof(vec4);
  // Blocks in this order, each present when the settings select it.
  const int order[kAttributeCount] = {kPositions, kColors, kNormals, kTangents, kTexcoords};
  // The layout is decided once, when the buffer is made. With 100 vertices of 16 bytes and
  // positions, normals and texcoords selected, the offsets are 0, 1600 and 3200 and the total is
  // 4800. An attribute left out gets -1 and has no block until releaseOpenGL lets the buffer be
  // made again.
  if (!vertexBuffer) {
    GLintptr total = 0;
    for (int attribute : order) {
      fixedOffsets[attribute] = -1;
      if (!attributeSelected(attribute, settings)) continue;
      fixedOffsets[attribute] = total;
      total += block;
    }
    gl.GenBuffers(1, &vertexBuffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // Null data only reserves the storage; the blocks are copied in one by one below.
    gl.BufferData(GL_ARRAY_BUFFER, total, nullptr, settings.vboUsage);
    for (int attribute : order) {
      if (fixedOffsets[attribute] < 0) continue;
      gl.BufferSubData(GL_ARRAY_BUFFER, fixedOffsets[attribute], block, attributeArray(attribute));
      *dirtyFlag(attribute, settings) = 0;
    }
  } else {
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    for (int attribute : order) {
      uint8_t *dirty = dirtyFlag(attribute, settings);
      // Only blocks that exist in the buffer, are marked dirty and still have a source array are
      // sent again. A flag for an attribute without a block is left set.
      if (fixedOffsets[attribute] < 0 || !*dirty || !attributeArray(attribute)) continue;
      gl.BufferSubData(GL_ARRAY_BUFFER, fixedOffsets[attribute], block, attributeArray(attribute));
      *dirty = 0;
    }
  }
  ensureIndexBuffer(settings.iboUsage);

  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(4, GL_FLOAT, 0, Offset(fixedOffsets[kPositions]));
  fixedClientArrays |= 1u << kPositions;
  // The setting is tested again although the block exists, so colors can be switched off for one
  // draw without rebuilding the buffer. Normals and texcoords work the same way.
  if (settings.useColors && fixedOffsets[kColors] >= 0) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, Offset(fixedOffsets[kColors]));
    fixedClientArrays |= 1u << kColors;
  }
  if (settings.useNormals && fixedOffsets[kNormals] >= 0) {
    glEnableClientState(GL_NORMAL_ARRAY);
    // A normal is read as three floats, so the stride must be given to step over the fourth; a
    // stride of 0 would mean 12 bytes.
    glNormalPointer(GL_FLOAT, sizeof(vec4), Offset(fixedOffsets[kNormals]));
    fixedClientArrays |= 1u << kNormals;
  }
  if (settings.useTexcoords && fixedOffsets[kTexcoords] >= 0) {
    // glTexCoordPointer applies to the active client texture unit, so unit 0 is chosen first.
    if (gl.ClientActiveTexture) gl.ClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(4, GL_FLOAT, 0, Offset(fixedOffsets[kTexcoords]));
    fixedClientArrays |= 1u << kTexcoords;
  }
  // Fixed function has no tangent array, so tangents go through a generic attribute. Any nonzero
  // setting puts the block in the buffer, but only the value 1 binds it here.
  if (settings.useTangents == 1 && tangentLocation >= 0 && fixedOffsets[kTangents] >= 0 &&
      gl.VertexAttribPointer && gl.EnableVertexAttribArray) {
    gl.VertexAttribPointer(GLuint(tangentLocation), 4, GL_FLOAT, GL_FALSE, 0,
                           Offset(fixedOffsets[kTangents]));
    gl.EnableVertexAttribArray(GLuint(tangentLocation));
    fixedTangents = true;
  }
  return true;
}

bool cMesh::drawOpenGL(cMeshDrawSettings * /*settings*/) {
  // Both names are 0 for a mesh that has nothing to draw, and that is reported as success.
  if (!vertexBuffer || !indexBuffer) return true;
  glDrawElements(GL_TRIANGLES, GLsizei(faceCount * 3), indexType(), nullptr);
  return true;
}

// Draws a run of faces from the bound buffers. The count is clipped to the end of the mesh: with
// 12 faces, first face 10 and count 5, two faces are drawn, starting at byte 60 for 16-bit indices
// (10 * 3 * 2).
bool cMesh::drawFacesOpenGL(uint32_t firstFace, uint32_t count) {
  if (!vertexBuffer || !indexBuffer || firstFace >= faceCount) return true;
  // Subtracting is safe from wrapping because firstFace is below faceCount here, whereas firstFace
  // + count could overflow.
  if (count > faceCount - firstFace) count = faceCount - firstFace;
  const size_t indexBytes = indexSize == 2 ? 4 : 2;
  glDrawElements(GL_TRIANGLES, GLsizei(count * 3), indexType(),
                 reinterpret_cast<const void *>(size_t(firstFace) * 3 * indexBytes));
  return true;
}

void cMesh::unbindOpenGL(cMeshDrawSettings * /*settings*/) {
  // Works from what bindOpenGL recorded, not from the settings, so changing the settings between
  // bind and unbind leaves no array enabled.
  if (fixedClientArrays & (1u << kPositions)) glDisableClientState(GL_VERTEX_ARRAY);
  if (fixedClientArrays & (1u << kColors)) glDisableClientState(GL_COLOR_ARRAY);
  if (fixedClientArrays & (1u << kNormals)) glDisableClientState(GL_NORMAL_ARRAY);
  if (fixedClientArrays & (1u << kTexcoords)) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (fixedTangents) gl.DisableVertexAttribArray(GLuint(tangentLocation));
  fixedClientArrays = 0;
  fixedTangents = false;
  if (gl.BindBuffer) {
    // With these left bound, later calls that pass client memory pointers would have them taken as
    // buffer offsets.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
}

bool cMesh::renderOpenGL(cMeshDrawSettings *settings) {
  if (!bindOpenGL(settings)) return false;
  drawOpenGL(settings);
  unbindOpenGL(settings);
  return true;
}

// ------------------------------------------------------------------ generic attributes

// Buffers of the selected attributes (made on first use, dirty blocks
// uploaded again), bound at their locations; the instance arrays with
// divisor 1 when asked; the index buffer bound. Returns the locations
// enabled.
uint32_t cMesh::setUpAttributes(cMeshDrawSettings &settings, bool withInstances) {
  uint32_t enabled = 0;
  const GLsizeiptr block = GLsizeiptr(vertexCount) * sizeof(vec4);
  for (int attribute = 0; attribute < kAttributeCount; ++attribute) {
    // A skipped attribute keeps its dirty flag, so its new data is still uploaded once it is
    // selected again.
    if (!attributeSelected(attribute, settings)) continue;
    const vec4 *array = attributeArray(attribute);
    uint8_t *dirty = dirtyFlag(attribute, settings);
    if (!attribBuffers[attribute]) {
      gl.GenBuffers(1, &attribBuffers[attribute]);
      gl.BindBuffer(GL_ARRAY_BUFFER, attribBuffers[attribute]);
      gl.BufferData(GL_ARRAY_BUFFER, block, array, GL_STATIC_DRAW);
      *dirty = 0;
    } else {
      gl.BindBuffer(GL_ARRAY_BUFFER, attribBuffers[attribute]);
      if (*dirty) {
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, block, array);
        *dirty = 0;
      }
    }
    const int32_t location = attributeLocation(attribute);
    // The buffer is made and refreshed even when the shader has no location for the attribute;
    // only the binding is skipped.
    if (!UsableLocation(location)) continue;
    gl.VertexAttribPointer(GLuint(location), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.EnableVertexAttribArray(GLuint(location));
    // Locations 0, 2 and 3 give the mask 1 + 4 + 8 = 13, which tearDownAttributes walks bit by
    // bit.
    enabled |= 1u << location;
  }
  // Fewer than two instances are drawn as a plain mesh, so the instance arrays are not bound.
  if (withInstances && instanceCount >= 2) {
    for (int i = 0; i < 3; ++i) {
      const int32_t location = instanceLocations[i];
      if (!instanceArrays[i] || !UsableLocation(location)) continue;
      const GLsizeiptr bytes = GLsizeiptr(instanceCount) * sizeof(vec4);
      if (!instanceBuffers[i]) gl.GenBuffers(1, &instanceBuffers[i]);
      gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffers[i]);
      // Storage is (re)made when the count changed, never read past.
      if (instanceBufferCounts[i] != instanceCount) {
        gl.BufferData(GL_ARRAY_BUFFER, bytes, instanceArrays[i], GL_STATIC_DRAW);
        instanceBufferCounts[i] = instanceCount;
      }
      gl.VertexAttribPointer(GLuint(location), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
      gl.EnableVertexAttribArray(GLuint(location));
      // Divisor 1 moves the attribute on once per instance instead of once per vertex.
      if (gl.VertexAttribDivisor) gl.VertexAttribDivisor(GLuint(location), 1);
      enabled |= 1u << location;
    }
  }
  // The attribute pointers have already captured their buffers, so this unbinding does not affect
  // them. The index buffer is bound afterwards and must stay bound for the draw.
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  ensureIndexBuffer(GL_STATIC_DRAW);
  return enabled;
}

void cMesh::tearDownAttributes() {
  for (int location = 0; location < 32; ++location) {
    if (enabledLocations & (1u << location)) gl.DisableVertexAttribArray(GLuint(location));
  }
  for (int32_t location : instanceLocations) {
    if ((enabledLocations & (1u << location)) && UsableLocation(location) &&
        gl.VertexAttribDivisor) {
      // The divisor belongs to the location and outlasts the disable, so it is put back to 0;
      // otherwise a later mesh using this location would step it per instance.
      gl.VertexAttribDivisor(GLuint(location), 0);
    }
  }
  enabledLocations = 0;
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool cMesh::renderAttribsOpenGL(cMeshDrawSettings *settingsIn) {
  if (!HaveAttributeEntryPoints()) return false;
  dropStaleBuffersOpenGL();
  cMeshDrawSettings defaults = Defaults();
  cMeshDrawSettings &settings = settingsIn ? *settingsIn : defaults;
  if (!positions || vertexCount == 0) return true;
  // The core array must be bound before the attributes are set up, since the pointers, enables and
  // index binding are recorded in it.
  beginCoreArray();
  enabledLocations = setUpAttributes(settings, false);
  if (indexBuffer) glDrawElements(GL_TRIANGLES, GLsizei(faceCount * 3), indexType(), nullptr);
  tearDownAttributes();
  endCoreArray();
  return true;
}

bool cMesh::bindAttribsOpenGL(cMeshDrawSettings *settingsIn) {
  if (!HaveAttributeEntryPoints()) return false;
  dropStaleBuffersOpenGL();
  cMeshDrawSettings defaults = Defaults();
  cMeshDrawSettings &settings = settingsIn ? *settingsIn : defaults;
  if (!positions || vertexCount == 0) return true;
  beginCoreArray();
  // The mask is kept in the mesh because tearDownAttributes runs in a later call, from
  // unbindAttribsOpenGL.
  enabledLocations = setUpAttributes(settings, true);
  return true;
}

bool cMesh::drawAttribsOpenGL(cMeshDrawSettings *settingsIn) {
  if (!indexBuffer) return true;
  const int32_t settingsInstances = settingsIn ? settingsIn->instanceCount : 0;
  // The mesh's own count wins when it is at least 2; otherwise the count in the settings applies.
  // A mesh count of 1 with 50 in the settings draws 50 instances.
  const int32_t instances = instanceCount >= 2 ? instanceCount : settingsInstances;
  const GLenum mode = (settingsIn && settingsIn->patches) ? GL_PATCHES : GL_TRIANGLES;
  const GLsizei count = GLsizei(faceCount * 3);
  // Without the instanced entry point the mesh is drawn once.
  if (instances > 1 && gl.DrawElementsInstancedARB) {
    gl.DrawElementsInstancedARB(mode, count, indexType(), nullptr, instances);
  } else {
    glDrawElements(mode, count, indexType(), nullptr);
  }
  return true;
}

void cMesh::unbindAttribsOpenGL(cMeshDrawSettings * /*settings*/) {
  if (!HaveAttributeEntryPoints()) return;
  // Attributes are disabled while the core array is still bound, then the array is released.
  tearDownAttributes();
  endCoreArray();
}

bool cMesh::renderInstancedOpenGL(cMeshDrawSettings *settings) {
  // A failed bind means missing entry points, so neither draw nor unbind is attempted.
  if (!bindAttribsOpenGL(settings)) return false;
  drawAttribsOpenGL(settings);
  unbindAttribsOpenGL(settings);
  return true;
}

// ------------------------------------------------------------------ vertex array object

bool cMesh::isVaoSupported() {
  return gl.GenVertexArrays && gl.BindVertexArray && gl.DeleteVertexArrays;
}

bool cMesh::bindVAO(cMeshDrawSettings *settingsIn) {
  if (!isVaoSupported() || !HaveAttributeEntryPoints()) return false;
  dropStaleBuffersOpenGL();
  // Once made, the array object is only bound again: settings and dirty flags are not looked at
  // until releaseOpenGL has cleared it.
  if (vertexArray) {
    gl.BindVertexArray(vertexArray);
    return true;
  }
  if (!positions || vertexCount == 0) return true;
  cMeshDrawSettings defaults = Defaults();
  cMeshDrawSettings &settings = settingsIn ? *settingsIn : defaults;
  gl.GenVertexArrays(1, &vertexArray);
  gl.BindVertexArray(vertexArray);
  // The array object records the attribute bindings and the index buffer.
  setUpAttributes(settings, true);
  return true;
}

bool cMesh::drawVAO(cMeshDrawSettings *settings) {
  // Without an index buffer the call succeeds and draws nothing.
  if (!vertexArray || !indexBuffer) return true;
  const GLenum mode = (settings && settings->patches) ? GL_PATCHES : GL_TRIANGLES;
  const GLsizei count = GLsizei(faceCount * 3);
  // Takes the instance count from the mesh alone; unlike drawAttribsOpenGL, the settings' count is
  // not used.
  if (instanceCount > 1 && gl.DrawElementsInstancedARB) {
    gl.DrawElementsInstancedARB(mode, count, indexType(), nullptr, instanceCount);
  } else {
    glDrawElements(mode, count, indexType(), nullptr);
  }
  return true;
}

void cMesh::unbindVAO() {
  // Unbinding the array object also takes its attribute enables and index binding out of use, so
  // no per-location teardown is needed.
  if (gl.BindVertexArray) gl.BindVertexArray(0);
}

// ------------------------------------------------------------------ second vertex set

bool cMesh::renderDynamicOpenGL(cMeshDrawSettings *settingsIn) {
  if (!HaveAttributeEntryPoints()) return false;
  dropStaleBuffersOpenGL();
  cMeshDrawSettings defaults = Defaults();
  cMeshDrawSettings &settings = settingsIn ? *settingsIn : defaults;
  // The second set shares indexSize with the first, so both index arrays have the same width.
  const void *indices = indexSize == 2 ? static_cast<const void *>(indices2_32)
                                       : static_cast<const void *>(indices2_16);
  if (!positions2 || vertexCount2 <= 0 || indexCount2 <= 0 || !indices) return true;
  beginCoreArray();
  // A null entry means absent or switched off. The second set has no colors or tangents, and it
  // shares the dirty flags of the settings with the first set.
  const vec4 *arrays[3] = {positions2, settings.useNormals ? normals2 : nullptr,
                           settings.useTexcoords ? texcoords2 : nullptr};
  uint8_t *dirty[3] = {&settings.dirtyPositions, &settings.dirtyNormals, &settings.dirtyTexcoords};
  const GLsizeiptr block = GLsizeiptr(vertexCount2) * sizeof(vec4);
  // A grown vertex count gets new storage rather than a write past the old.
  const bool resized = buffers2Vertices != vertexCount2;
  uint32_t enabled = 0;
  for (int i = 0; i < 3; ++i) {
    if (!arrays[i]) continue;
    if (!buffers2[i] || resized) {
      // The buffer name is reused when only the size changed; BufferData replaces its storage.
      if (!buffers2[i]) gl.GenBuffers(1, &buffers2[i]);
      gl.BindBuffer(GL_ARRAY_BUFFER, buffers2[i]);
      gl.BufferData(GL_ARRAY_BUFFER, block, arrays[i], GL_STATIC_DRAW);
      *dirty[i] = 0;
    } else {
      gl.BindBuffer(GL_ARRAY_BUFFER, buffers2[i]);
      if (*dirty[i]) {
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, block, arrays[i]);
        *dirty[i] = 0;
      }
    }
    // The data is kept up to date even if the attribute has no usable location to bind.
    if (!UsableLocation(locations2[i])) continue;
    gl.VertexAttribPointer(GLuint(locations2[i]), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.EnableVertexAttribArray(GLuint(locations2[i]));
    enabled |= 1u << locations2[i];
  }
  buffers2Vertices = vertexCount2;
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  // A different index count needs new storage as well, so the old buffer is filled again at the
  // new size.
  if (!indexBuffer2 || indexBuffer2Count != indexCount2) {
    if (!indexBuffer2) gl.GenBuffers(1, &indexBuffer2);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer2);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount2) * (indexSize == 2 ? 4 : 2),
                  indices, GL_STATIC_DRAW);
    indexBuffer2Count = indexCount2;
  } else {
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer2);
  }
  // indexCount2 already counts indices, so there is no factor of 3 as in the face-based draws.
  glDrawElements(GL_TRIANGLES, GLsizei(indexCount2), indexType(), nullptr);
  for (int location = 0; location < 32; ++location) {
    if (enabled & (1u << location)) gl.DisableVertexAttribArray(GLuint(location));
  }
  // Done before endCoreArray, so in a core profile the binding is cleared in the mesh's own array
  // object.
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  endCoreArray();
  return true;
}

// ------------------------------------------------------------------ release

void cMesh::releaseOpenGL() {
  glBuffersStale = false;
  auto drop = [](GLuint &buffer) {
    // Names are zeroed even if the delete entry point is missing, because every path takes 0 to
    // mean that the buffer has to be made. Zero names are skipped, so a second release does
    // nothing.
    if (buffer && gl.DeleteBuffers) gl.DeleteBuffers(1, &buffer);
    buffer = 0;
  };
  drop(vertexBuffer);
  drop(indexBuffer);
  for (GLuint &buffer : attribBuffers) drop(buffer);
  for (GLuint &buffer : buffers2) drop(buffer);
  drop(indexBuffer2);
  for (GLuint &buffer : instanceBuffers) drop(buffer);
  // The counts go with the buffers: a count left over would equal the current one and a newly
  // generated buffer would get no storage.
  for (int32_t &count : instanceBufferCounts) count = 0;
  buffers2Vertices = 0;
  indexBuffer2Count = 0;
  // -1 marks a block as absent, since 0 is the valid offset of the first one.
  for (GLintptr &offset : fixedOffsets) offset = -1;
  // Array objects have their own delete call, so the lambda above cannot be used for them.
  for (GLuint *array : {&vertexArray, &coreVertexArray}) {
    if (*array && gl.DeleteVertexArrays) gl.DeleteVertexArrays(1, array);
    *array = 0;
  }
  coreArrayBound = false;
}
