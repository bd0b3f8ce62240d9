#include "tweakbar.h"

namespace {
int g_barCount = 0;
}

int TwEventWin(HWND, UINT, WPARAM, LPARAM) {
  // A bar would hit-test mouse messages against its panel and take the keys
  // while it has the focus; with no bar there is nothing to hit.
  if (g_barCount == 0) return 0;
  return 0;
}

int TwGetBarCount() { return g_barCount; }
