// NxMat33 and the descriptors' defaults and checks.
#include <cmath>

#include "nx_physics.h"

// --- Math -------------------------------------------------------------------------

void NxMat33::id() {
  // The constructor and the three axis rotations start from this, so the rotations can write just
  // the four elements that differ from identity.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// Replaces the matrix rather than turning it further; combine rotations with operator*. A quarter
// turn takes +y to +z.
void NxMat33::rotX(NxReal angle) {
  const NxReal c = std::cos(angle), s = std::sin(angle);
  id();
  m[1][1] = c; m[1][2] = -s;
  m[2][1] = s; m[2][2] = c;
}

void NxMat33::rotY(NxReal angle) {
  const NxReal c = std::cos(angle), s = std::sin(angle);
  id();
  // The minus sign sits below the diagonal here, unlike in the X and Z rotations, which keeps the
  // turn right-handed: a quarter turn takes +z to +x.
  m[0][0] = c; m[0][2] = s;
  m[2][0] = -s; m[2][2] = c;
}

void NxMat33::rotZ(NxReal angle) {
  const NxReal c = std::cos(angle), s = std::sin(angle);
  id();
  m[0][0] = c; m[0][1] = -s;
  m[1][0] = s; m[1][1] = c;
}

NxVec3 NxMat33::operator*(const NxVec3 &v) const {
  return NxVec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// The right operand acts first: (a * b) * v equals a * (b * v), up to rounding. The product is
// built in a separate matrix, so a = a * b reads unmodified operands throughout.
NxMat33 NxMat33::operator*(const NxMat33 &o) const {
  NxMat33 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
  return r;
}

// --- Descriptors ------------------------------------------------------------------

void NxPhysicsSDKDesc::setToDefault() {
  // The constructor relies on this alone, and the fields have no initialisers of their own, so a
  // field added to the class must be set here too or it starts indeterminate. The same holds for
  // the other descriptors with a setToDefault here.
  hwPageSize = 65536;
  hwPageMax = 256;
  hwConvexMax = 2048;
  cookerThreadMask = 0;
  flags = NX_SDKF_NO_HARDWARE;
  gpuHeapSize = 32;
  meshCacheSize = 0;
}

bool NxPhysicsSDKDesc::isValid() const {
  // Hardware pages are powers of two.
  return hwPageSize != 0 && (hwPageSize & (hwPageSize - 1)) == 0;
}

void NxSceneDesc::setToDefault() {
  gravity.zero();
  flags = 0;
  internalThreadCount = 0;
  simType = NX_SIMULATION_SW;
  // With eight steps of 1/60 s, one simulate call in fixed mode covers at most about 0.133 s.
  maxTimestep = 1.0f / 60.0f;
  maxIter = 8;
  timeStepMethod = NX_TIMESTEP_FIXED;
}

bool NxSceneDesc::isValid() const {
  // A NaN timestep fails the first comparison. Zero internal threads, the default, is accepted.
  return maxTimestep > 0 && maxIter > 0 && internalThreadCount <= 64 &&
         (simType == NX_SIMULATION_SW || simType == NX_SIMULATION_HW);
}

void NxMaterialDesc::setToDefault() {
  dynamicFriction = staticFriction = 0;
  restitution = 0;
  dynamicFrictionV = staticFrictionV = 0;
  dirOfAnisotropy.set(1, 0, 0);
  flags = 0;
}

bool NxActorDesc::isValid() const {
  if (shapes.size() == 0) return false;
  // Null entries must be refused before the plane check below, which dereferences each shape when
  // a body is given.
  for (NxU32 i = 0; i < shapes.size(); ++i)
    if (!shapes[i]) return false;
  if (density < 0) return false;
  // A plane is static only.
  for (NxU32 i = 0; i < shapes.size(); ++i)
    if (body && shapes[i]->getType() == NX_SHAPE_PLANE) return false;
  return true;
}

// A default descriptor does not pass isValid: the caller must first supply counts, both arrays and
// their strides.
void NxClothMeshDesc::setToDefault() {
  numVertices = numTriangles = 0;
  pointStrideBytes = triangleStrideBytes = 0;
  points = triangles = nullptr;
  vertexMassStrideBytes = vertexFlagStrideBytes = 0;
  vertexMasses = vertexFlags = nullptr;
  flags = 0;
}

bool NxClothMeshDesc::isValid() const {
  const bool small = (flags & NX_MF_16_BIT_INDICES) != 0;
  if (numVertices == 0 || numTriangles == 0 || !points || !triangles) return false;
  // A point takes three 4-byte floats, 12 bytes. A triangle takes three indices: 6 bytes when they
  // are 16-bit, 12 when 32-bit. Larger strides allow interleaved data.
  if (pointStrideBytes < 12 || triangleStrideBytes < (small ? 6u : 12u)) return false;
  // At the limit of 65535 vertices the highest index is 65534, which still fits in 16 bits.
  if (small && numVertices > 0xFFFF) return false;
  // Masses are optional, so their stride matters only when the array is given.
  if (vertexMasses && vertexMassStrideBytes < 4) return false;
  return true;
}

void NxMeshData::setToDefault() {
  verticesPosBegin = verticesNormalBegin = nullptr;
  verticesPosByteStride = verticesNormalByteStride = 0;
  maxVertices = 0;
  numVerticesPtr = nullptr;
  indicesBegin = nullptr;
  indicesByteStride = 0;
  maxIndices = 0;
  numIndicesPtr = nullptr;
  parentIndicesBegin = nullptr;
  parentIndicesByteStride = 0;
  maxParentIndices = 0;
  numParentIndicesPtr = nullptr;
  dirtyBufferFlagsPtr = nullptr;
  flags = 0;
  name = nullptr;
}

void NxClothDesc::setToDefault() {
  // This null keeps a default cloth descriptor invalid until a mesh is assigned; the remaining
  // defaults pass isValid.
  clothMesh = nullptr;
  globalPose = NxMat34();
  thickness = 0.01f;
  density = 1;
  bendingStiffness = 1;
  stretchingStiffness = 1;
  dampingCoefficient = 0.5f;
  friction = 0.5f;
  solverIterations = 5;
  externalAcceleration.zero();
  windAcceleration.zero();
  flags = NX_CLF_GRAVITY;
  meshData.setToDefault();
}

bool NxClothDesc::isValid() const {
  // The negated comparisons also refuse NaN, which plain "thickness < 0" or "density <= 0" tests
  // would let through. Zero thickness is allowed, zero density is not.
  if (!clothMesh || !(thickness >= 0) || !(density > 0)) return false;
  // Bending stiffness may be zero, but stretching stiffness must be above zero; both stop at 1.
  if (bendingStiffness < 0 || bendingStiffness > 1 || stretchingStiffness <= 0 ||
      stretchingStiffness > 1)
    return false;
  if (dampingCoefficient < 0 || dampingCoefficient > 1 || friction < 0 || friction > 1)
    return false;
  return solverIterations >= 1;
}

void NxParticleData::setToDefault() {
  numParticlesPtr = nullptr;
  bufferPos = bufferVel = bufferLife = bufferDensity = nullptr;
  bufferPosByteStride = bufferVelByteStride = bufferLifeByteStride = 0;
  bufferDensityByteStride = 0;
  bufferId = nullptr;
  bufferIdByteStride = 0;
  name = nullptr;
}

bool NxParticleData::isValid() const {
  // Each stride must hold one element, 12 bytes for a three-float vector and 4 for a single value,
  // and is ignored when its buffer is null. The all-null default is therefore valid.
  if (bufferPos && bufferPosByteStride < 12) return false;
  if (bufferVel && bufferVelByteStride < 12) return false;
  if (bufferLife && bufferLifeByteStride < 4) return false;
  if (bufferDensity && bufferDensityByteStride < 4) return false;
  if (bufferId && bufferIdByteStride < 4) return false;
  return true;
}

void NxFluidDesc::setToDefault() {
  maxParticles = 32767;
  restParticlesPerMeter = 50;
  restDensity = 1000;
  kernelRadiusMultiplier = 1.2f;
  motionLimitMultiplier = 3.6f;
  collisionDistanceMultiplier = 0.12f;
  packetSizeMultiplier = 16;
  stiffness = 20;
  viscosity = 6;
  surfaceTension = 0;
  damping = 0;
  externalAcceleration.zero();
  restitutionForStaticShapes = 0.5f;
  dynamicFrictionForStaticShapes = 0.05f;
  restitutionForDynamicShapes = 0.5f;
  dynamicFrictionForDynamicShapes = 0.5f;
  simulationMethod = NX_F_SPH;
  // The hardware bit is on by default, so code that fills in a descriptor for a software scene has
  // to consider clearing it.
  flags = NX_FF_VISUALIZATION | NX_FF_ENABLED | NX_FF_HARDWARE;
  particlesWriteData.setToDefault();
}

bool NxFluidDesc::isValid() const {
  // The slot arrays are sized by the maximum: keep it to what a 32-bit
  // program can hold several of.
  if (maxParticles == 0 || maxParticles > (1u << 20)) return false;
  // As in the cloth check, the negated forms refuse NaN. A kernel multiplier of exactly 1 passes.
  if (!(restParticlesPerMeter > 0) || !(kernelRadiusMultiplier >= 1) ||
      !(motionLimitMultiplier > 0) || collisionDistanceMultiplier < 0)
    return false;
  if (stiffness < 0 || viscosity < 0 || damping < 0) return false;
  // A bad stride in the output buffers makes the whole fluid descriptor invalid, even when its
  // simulation values are fine.
  return particlesWriteData.isValid();
}

void NxFluidEmitterDesc::setToDefault() {
  relPose = NxMat34();
  frameShape = nullptr;
  type = NX_FE_CONSTANT_PRESSURE;
  maxParticles = 0;
  shape = NX_FE_RECTANGULAR;
  dimensionX = dimensionY = 0.25f;
  randomPos.zero();
  randomAngle = 0;
  fluidVelocityMagnitude = 1;
  // At 100 particles per second, a 1/60 s step accounts for about 1.67 particles, so the rate need
  // not give a whole number per step.
  rate = 100;
  particleLifetime = 0;
  repulsionCoefficient = 1;
  flags = NX_FEF_VISUALIZATION | NX_FEF_ENABLED;
}

bool NxFluidEmitterDesc::isValid() const {
  // Zero passes for each of these, including a lifetime of zero, which means no expiry. NaN fails
  // because its comparisons are false.
  return dimensionX >= 0 && dimensionY >= 0 && rate >= 0 && particleLifetime >= 0 &&
         fluidVelocityMagnitude >= 0 && randomAngle >= 0;
}
