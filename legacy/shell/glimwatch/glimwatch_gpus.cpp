#include "glimwatch_readings.h"

// The driver libraries are not bound yet: no GPU is listed.
void ReadGlimwatchGpus(std::vector<GlimwatchGpu> &gpus) { gpus.clear(); }
