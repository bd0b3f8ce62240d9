/*
 * Owns the memory behind the two layer sets in g_app and remembers how many slots each was built
 * with. Building a set first frees the old one, then reads the layer count, size and dots from
 * g_app, so those must be stored before the call. The demo picks the active set itself afterwards.
 */
#include "fur_layers.h"

#include "app_state.h"
#include "fur_layer_pixels.h"
#include "run_options.h"
#include "texture.h"

#include <new>

namespace {

// Layer counts the sets were built with: freeing walks these, so a changed
// AppState.furLayerCount can neither leak nor overrun a set.
int g_standardCount = 0;
int g_genericCount = 0;

void FreeSet(cTexture **&set, int &count) {
  if (set) {
    for (int i = 0; i < count; ++i) delete set[i];
    delete[] set;
  }
  // Has to run before set is nulled, or furLayersActive would keep pointing at the deleted array.
  if (g_app.furLayersActive == set) g_app.furLayersActive = nullptr;
  set = nullptr;
  count = 0;
}

template <typename Fill>
void BuildSet(cTexture **&set, int &count, Fill fill) {
  FreeSet(set, count);
  const int n = g_app.furLayerCount > 0 ? g_app.furLayerCount : 0;
  const int size = g_app.furLayerSize > 0 ? g_app.furLayerSize : 0;
  // At least one slot is allocated, so a set of no layers is still non-null and counts as built.
  // The trailing () nulls the slots, which leaves null where a layer fails.
  set = new (std::nothrow) cTexture *[n > 0 ? n : 1]();
  if (!set) return;
  count = n;
  for (int i = 0; i < n; ++i) {
    cTexture *layer = new (std::nothrow) cTexture();
    if (layer && layer->allocRGBA(size, size)) {
      fill(layer->rgba, size, i, n);
      set[i] = layer;
    } else {
      delete layer;
    }
  }
}

}  // namespace

bool BuildFurLayers() {
  const int dots = g_app.furHairDots;
  const bool xtreme = g_runOptions.xtreme_burn_in != 0;
  BuildSet(g_app.furLayersStandard, g_standardCount,
           [dots, xtreme](uint8_t *rgba, int size, int i, int n) {
             FillStandardFurLayer(rgba, size, i, n, dots, xtreme);
           });
  return true;
}

bool BuildGenericFurLayers() {
  const int dots = g_app.furHairDots;
  BuildSet(g_app.furLayersGeneric, g_genericCount, [dots](uint8_t *rgba, int size, int i, int n) {
    FillGenericFurLayer(rgba, size, i, n, dots);
  });
  return true;
}

bool FreeFurLayers() {
  FreeSet(g_app.furLayersStandard, g_standardCount);
  return true;
}

bool FreeGenericFurLayers() {
  FreeSet(g_app.furLayersGeneric, g_genericCount);
  return true;
}

bool FreeAllFurLayers() {
  FreeFurLayers();
  FreeGenericFurLayers();
  g_app.furLayersActive = nullptr;
  return true;
}

int ActiveFurLayerCount() {
  if (!g_app.furLayersActive) return 0;
  // The active set is recognised by its address, so furLayersActive must be one of the two arrays.
  if (g_app.furLayersActive == g_app.furLayersStandard) return g_standardCount;
  if (g_app.furLayersActive == g_app.furLayersGeneric) return g_genericCount;
  return 0;
}
