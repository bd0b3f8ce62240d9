// Import and export markers of the engine's two libraries.
//
// qel_3d_x64.dll (the 3D kernel and its services) is built with QEL3D_BUILD,
// qel_x64.dll (the application object and the run parameters) with QEL_BUILD;
// every other module (the host, plug-ins, tests) imports both.
#pragma once

#if defined(QEL3D_BUILD)
#define QEL3D_API __declspec(dllexport)
#else
#define QEL3D_API __declspec(dllimport)
#endif

#if defined(QEL_BUILD)
#define QEL_API __declspec(dllexport)
#else
#define QEL_API __declspec(dllimport)
#endif
