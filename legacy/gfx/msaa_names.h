// Antialiasing names ("Off", "2X MSAA", "8X CSAA", ...) as each 3D API reads
// them. Names are compared exactly (case-sensitive); a name that an API's
// table lacks, and a null name, mean no multisampling on that API.
#pragma once

// OpenGL: the sample count asked of the pixel format ("2X MSAA" 2,
// "4X MSAA" 4, "8X MSAA" 8), 0 for anything else. The coverage-sampling
// names exist on Direct3D only.
int NYX5_GetMSAASamplesOpenGL(const char *msaaName);
