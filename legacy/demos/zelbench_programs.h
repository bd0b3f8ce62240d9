// Builds the Zelbench GLSL programs (texts in legacy/shaders/texts/) on the
// current OpenGL context.
#pragma once

class cGpuShader;

// A program of the given stages (a null source is left out), linked and
// bound once, then unbound. The first failing stage or the link shows its
// error box with the program's name and the compiler's log; null then.
cGpuShader *CreateGlslProgram(const char *name, const char *vertexSource, const char *pixelSource,
                              const char *controlSource, const char *evaluationSource);

// The Zelbench program of that name; null (after its box) when it fails
// or the name is unknown.
cGpuShader *CreateZelbenchProgram(const char *name);
