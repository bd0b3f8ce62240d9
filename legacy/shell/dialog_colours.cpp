/*
 * Gives dialogs white text on one dark brush, created on first use and kept in g_dialogBrush.
 */
#include "app_state.h"
#include "ui_helpers.h"

HBRUSH DialogBrush() {
  if (g_dialogBrush == nullptr)
    g_dialogBrush = CreateSolidBrush(RGB(5, 9, 17));
  return g_dialogBrush;
}

INT_PTR WhiteOnDialogBrush(HDC dc) {
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  SetBkColor(dc, RGB(5, 9, 17));
  return reinterpret_cast<INT_PTR>(DialogBrush());
}
