// Antialiasing names ("Off", "2X MSAA", "8X CSAA", ...) as each 3D API reads
// them: the one home of these tables, for the render window, the settings
// page and the command line. Names are compared exactly (case-sensitive); a
// name that an API's table lacks, and a null name, mean no multisampling on
// that API.
#pragma once

// OpenGL: the sample count asked of the pixel format ("2X MSAA" 2,
// "4X MSAA" 4, "8X MSAA" 8), 0 for anything else. The coverage-sampling
// names exist on Direct3D only.
int NYX5_GetMSAASamplesOpenGL(const char *msaaName);

// Direct3D 9: multisample type and quality; 0, 0 for names outside the table
// ("8X MSAA" and the 32-sample names have no multisampling there).
void NYX5_GetMSAAModeD3D9(const char *msaaName, int *type, int *quality);

// Direct3D 10 and 11: sample count and quality; 1, 0 for names outside the
// table.
void NYX5_GetMSAAModeD3D10(const char *msaaName, int *count, int *quality);

// The plain multisampling name of a sample count ("2X MSAA" for 2, up to
// "32X MSAA"); null for any other count.
const char *NYX5_GetMSAASampleName(int samples);
