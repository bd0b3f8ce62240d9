// Custom fur and background maps chosen during a run (the fur maps dialog
// sets a path and a reload request; the render thread picks them up between
// frames).
#pragma once

class cTexture;

// Makes the API texture of a freshly decoded image; false when the API
// refuses it. `context` is the caller's (a device).
using CustomMapUpload = bool (*)(cTexture &texture, void *context);

// Loads `path`, refuses sizes outside 256..1024 when `sizeRule` is set (one
// log line per failing dimension), uploads it and only then frees the
// previous texture, so a failed reload keeps the previous picture and a good
// one does not leak it. A failed upload logs "<label> - Unable to load
// <fur color|bkg> image [<path>]". Clears the request byte in every case.
void ReloadCustomMap(cTexture *&texture, const char *path, unsigned char &request, const char *label,
                     bool fur, bool sizeRule, CustomMapUpload upload, void *context);
