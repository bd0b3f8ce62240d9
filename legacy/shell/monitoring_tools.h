// Links to outside monitoring tools: whether the vendor's monitoring tool is
// running, and the start of the GPU monitor utility that the program carries
// in its resources. UI thread.
#pragma once

// True when the tool's shared memory "TCHMSharedMemory" exists and opens
// with full access (it is closed again at once; nothing is read from it).
bool IsTchmAvailable();

// Writes the utility (raw-data resource 1168 of the program's module) to
// "<temporary folder>/eglimwatch.exe" and starts it with " /detailed_view".
// False only when the resource cannot be found, loaded or locked; a file
// that cannot be written (for example because the utility still runs from
// it) or a failed start is logged, and the result is true. The program does
// not wait for the utility and keeps no handle to it.
bool LaunchGpuMonitorUtility();
