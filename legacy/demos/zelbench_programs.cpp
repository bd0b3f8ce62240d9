/*
 * Turns GLSL source texts into a linked program object, either from given sources or by looking
 * them up under a name. Stages load in table order and the first failure ends the build, so
 * callers get a complete program, which they then own, or null.
 */
#include "zelbench_programs.h"

#include <cstring>

#include "gpu_shader.h"
#include "message_boxes.h"
#include "zelbench_glsl.h"

cGpuShader *CreateGlslProgram(const char *name, const char *vertexSource, const char *pixelSource,
                              const char *controlSource, const char *evaluationSource) {
  struct Stage {
    int stage;
    const char *source;
    const char *format;
  } const stages[] = {
      {cGpuShader::kStageVertex, vertexSource, "[%s] - vertex shader creation failed: %s"},
      {cGpuShader::kStagePixel, pixelSource, "[%s] - pixel shader creation failed: %s"},
      {cGpuShader::kStageTessControl, controlSource, "[%s] - control shader creation failed: %s"},
      {cGpuShader::kStageTessEvaluation, evaluationSource,
       "[%s] - evaluation shader creation failed: %s"},
  };
  cGpuShader *program = new cGpuShader();
  for (const Stage &s : stages) {
    if (!s.source) continue;
    // The size includes the terminating zero.
    const int size = static_cast<int>(std::strlen(s.source)) + 1;
    if (!program->loadShaderStageFromMemory(s.stage, s.source, size)) {
      // The log belongs to the program, so it is shown before the delete.
      ShowErrorBox(s.format, name, program->getErrorLog() ? program->getErrorLog() : "");
      delete program;
      return nullptr;
    }
  }
  // Binding once brings a link failure out here instead of at the first draw.
  if (!program->bind()) {
    ShowErrorBox("[%s] - shader program creation failed: %s", name,
                 program->getErrorLog() ? program->getErrorLog() : "");
    delete program;
    return nullptr;
  }
  program->unbind();
  return program;
}

cGpuShader *CreateZelbenchProgram(const char *name) {
  const ZelbenchGlslText *text = FindZelbenchGlslText(name);
  // An unknown name ends here, before a program object is created.
  if (!text) return nullptr;
  return CreateGlslProgram(text->name, text->vertex, text->pixel, text->control, text->evaluation);
}
