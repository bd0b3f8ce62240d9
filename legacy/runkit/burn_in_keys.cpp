/*
 * Turns a key message into an action and a flag for default processing without changing any state;
 * the caller carries the action out. Key presses pass a fixed order of checks and then a table
 * lookup, and ApplyDelayKey computes the new delay for the two delay actions.
 */
#include "burn_in_keys.h"

#include <windows.h>

namespace {

constexpr int kMaxToneDownDelayMs = 1000;

// The table of a stability run; `zelbenchOnly`/`furOnly` keys do nothing on
// the other kind of demo.
struct KeyRow {
  unsigned key;
  BurnInKeyAction action;
  bool furOnly;
  bool zelbenchOnly;
};

const KeyRow kKeys[] = {
    {VK_SPACE, BurnInKeyAction::ToggleFurryObject, true, false},
    {'P', BurnInKeyAction::TogglePostFx, false, true},
    {'I', BurnInKeyAction::ToggleIndicators, false, false},
    {VK_F5, BurnInKeyAction::ToggleGpuLoadMeter, false, false},
    {VK_F6, BurnInKeyAction::ToggleThermometer, false, false},
    {'T', BurnInKeyAction::ToggleTemperatureGraphs, false, false},
    {'G', BurnInKeyAction::ToggleGpuList, false, false},
    {VK_F1, BurnInKeyAction::ToggleHelp, false, false},
    {VK_ADD, BurnInKeyAction::DelayUp, true, false},
    {VK_SUBTRACT, BurnInKeyAction::DelayDown, true, false},
    {'K', BurnInKeyAction::ToggleWireframe, false, false},
};

}  // namespace

BurnInKeyDecision BurnInKeyDown(unsigned key, int runMode, int apiCode, bool demoExists) {
  if (key == VK_ESCAPE) return {BurnInKeyAction::CloseRun, true};
  // ESC has already been handled above, so a benchmark can still be closed from the keyboard.
  if (runMode == 1) return {BurnInKeyAction::None, false};
  if (!demoExists) return {BurnInKeyAction::None, true};
  const bool zelbench = apiCode == 4;
  for (const KeyRow &row : kKeys) {
    if (row.key != key) continue;
    // With apiCode 4, SPACE matches its row but furOnly clears it: the action becomes None and the
    // key is still passed on.
    bool applies = !(row.furOnly && zelbench) && !(row.zelbenchOnly && !zelbench);
    return {applies ? row.action : BurnInKeyAction::None, true};
  }
  return {BurnInKeyAction::None, false};
}

BurnInKeyDecision BurnInChar(unsigned character) {
  if (character == VK_ESCAPE) return {BurnInKeyAction::CloseRun, true};
  return {BurnInKeyAction::None, false};
}

int ApplyDelayKey(BurnInKeyAction action, int delayMs) {
  // At 1000 DelayUp falls through and returns the delay unchanged, as DelayDown does at 0.
  if (action == BurnInKeyAction::DelayUp && delayMs < kMaxToneDownDelayMs) return delayMs + 1;
  if (action == BurnInKeyAction::DelayDown && delayMs > 0) return delayMs - 1;
  return delayMs;
}
