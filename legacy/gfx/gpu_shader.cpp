/*
 * Sets up an empty shader object and tears down what all its API paths hold, including the heap
 * texts.
 */
#include "gpu_shader.h"

#include <cstdlib>

cGpuShader::cGpuShader()
    : m_program_id(0), linked(false), vertexShader(0), pixelShader(0), stageShaders(),
      stageSources(), vertexSource(nullptr), vertexSourceSize(0), pixelSource(nullptr),
      pixelSourceSize(0), errorLog(nullptr) {}

cGpuShader::~cGpuShader() {
  release();
}

// Freed pointers are nulled, so the destructor can run after an explicit release() without freeing
// a text twice.
void cGpuShader::release() {
  releaseOpenGL();
  releaseD3D9();
  releaseD3D10();
  releaseD3D11();
  std::free(errorLog);
  errorLog = nullptr;
  for (char *&source : stageSources) {
    std::free(source);
    source = nullptr;
  }
  // Copies kept when no program could be made.
  std::free(vertexSource);
  vertexSource = nullptr;
  vertexSourceSize = 0;
  std::free(pixelSource);
  pixelSource = nullptr;
  pixelSourceSize = 0;
}
