// The records of the Zelbench physics: one cloth flag on its pole and the
// fluid with its two emitters, with the buffers the physics SDK writes into
// and the hand-off bytes between the simulation side and the renderer.
//
// Hand-off: the simulation side copies into the draw buffers and then sets
// the byte (release); the renderer reads the byte (acquire), uploads, and
// clears it. A copy is made only while the renderer has taken the last one.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "nx_physics.h"
#include "vec4.h"

class cMesh;

struct ZelbenchFlag {
  vec4 position{0.0f, 0.0f, 0.0f, 1.0f};  // base of the pole
  float width = 20.0f;
  float height = 20.0f;
  cMesh *clothMesh = nullptr;    // "PhysXFlagMesh", filled by the copy
  cMesh *supportMesh = nullptr;  // "PhysXFlagSupportMesh", the pole
  NxClothMesh *physxClothMesh = nullptr;
  NxCloth *cloth = nullptr;
  NxActor *supportActor = nullptr;
  // Receive buffers: three times the cooked plane's vertices and indices
  // (the cloth may add vertices), positions and normals at a 16-byte stride.
  NxMeshData meshData;
  std::vector<vec4> receivePositions;
  std::vector<vec4> receiveNormals;
  std::vector<uint32_t> receiveIndices;
  NxU32 receivedVertices = 0;
  NxU32 receivedIndices = 0;
  std::atomic<unsigned char> copied{0};
};

struct ZelbenchFluid {
  static constexpr int kMaxParticles = 65000;

  NxFluid *fluid = nullptr;
  NxFluidEmitter *emitter1 = nullptr;
  NxFluidEmitter *emitter2 = nullptr;
  // One entry per possible particle; colours start (0.9, 0.9, 0.9, 1).
  std::vector<vec4> drawPositions;
  std::vector<vec4> drawColors;
  NxU32 particleCount = 0;  // written by the SDK at fetch time
  std::atomic<int> copyCount{0};  // particles in the last copy (the HUD reads it)
  int drawCount = 0;        // particles uploaded to the GL buffers
  int maxParticles = kMaxParticles;
  int emitterRate = 100;         // particles per second
  float particleLifetime = 2.0f;  // s
  // What the SDK writes, sized for maxParticles: positions, velocities
  // (3 floats), life (1 float at a 12-byte stride), density, id.
  std::vector<float> positions;
  std::vector<float> velocities;
  std::vector<float> life;
  std::vector<float> density;
  std::vector<NxU32> ids;
  std::atomic<unsigned char> ready{0};
  std::atomic<unsigned char> copyRequested{0};
  float emitterTime = 0.0f;  // s, the fluid thread's emitter clock
  int positionLocation = -1;
  int colorLocation = -1;
  unsigned int positionBuffer = 0;
  unsigned int colorBuffer = 0;
};

// Receive-buffer capacity of a square cloth of `resolution` segments a
// side: (resolution + 1)^2 vertices, three times over.
int ZelbenchClothCapacity(int resolution);

// Scene flags by the options: 0x4C (separate thread, multithreaded, no
// scene mutex) with the SDK's threads, else 0x40 with the program's own
// threads, else 0.
NxU32 ZelbenchSceneFlags(bool sdkThreads, bool ownThreads);

// Where the two emitters are at time u (s).
NxVec3 ZelbenchEmitter1Position(float u);
NxVec3 ZelbenchEmitter2Position(float u);

// Copies the live particles (at most the buffers' size) into the draw
// arrays, fading each particle's alpha with its remaining life; sets
// copyCount. Used while copyRequested is set.
void CopyFluidParticles(ZelbenchFluid &fluid);
