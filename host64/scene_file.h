// A scene file dropped on a 3D window, checked before the running test is
// stopped for it: a file that could never start leaves the test running.
#pragma once

#include <string>

// Scene files larger than this are refused (bytes): the check reads the file
// on the main thread.
const long long kMaxSceneFileBytes = 64LL * 1024 * 1024;

// True when the file at `path` can be read, holds at most kMaxSceneFileBytes
// and is a well-formed XML document whose root element is `rootName`.
// Otherwise false with the reason in `reason`. What the engine refuses
// beyond that (a scene without windows, a script that fails) shows only when
// it starts.
bool check_scene_file(const char *path, const char *rootName, std::string *reason);
