// The two fur-layer texture sets of AppState (standard and generic), built
// from the fur parameters in AppState by the demo's init on the render
// thread, and freed by every demo's terminate and by the program's exit.
//
// Each set is an array of AppState.furLayerCount textures with RGBA pixels
// (fur_layer_pixels.h); the API textures are made by each demo's
// uploadFurLayers. A layer that cannot be allocated stays null and is
// skipped by the users.
#pragma once

// Frees and rebuilds the standard (generic) set; true.
bool BuildFurLayers();
bool BuildGenericFurLayers();
// Frees one set (each texture and the array) and nulls it; true, also when
// there is nothing to free. A set is freed with the layer count it was built
// with, whatever AppState.furLayerCount says meanwhile.
bool FreeFurLayers();
bool FreeGenericFurLayers();
// Both, then furLayersActive := null; true.
bool FreeAllFurLayers();
// Number of layers of the active set (0 when none is active).
int ActiveFurLayerCount();
