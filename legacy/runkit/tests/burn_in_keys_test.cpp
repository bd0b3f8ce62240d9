/*
 * Checks the keyboard decisions of a burn-in run without opening a window. A table feeds key, run
 * mode, API and demo presence to the key-down function and compares the action and the pass-on
 * flag it returns. Character input and the stepping of the delay value are checked with direct
 * calls.
 */
#include "burn_in_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using A = BurnInKeyAction;

TEST(BurnInKeys, KeyDownTable) {
  struct Row {
    unsigned key;
    int runMode, api;
    bool demo;
    A action;
    // Compared with defaultProcessing. It is independent of the action: F1 in run mode 2 both
    // toggles the help and passes on, while a swallowed key has neither.
    bool passOn;
    const char *note;
  };
  // In the run mode 1 rows only ESC acts. In mode 2 the API decides some keys: SPACE acts with API
  // 2 but not 4, P with 4 but not 3.
  const Row rows[] = {
      {VK_ESCAPE, 1, 2, true, A::CloseRun, true, "ESC ends a benchmark"},
      {VK_ESCAPE, 2, 3, false, A::CloseRun, true, "ESC ends a run without a demo"},
      {VK_SPACE, 1, 2, true, A::None, false, "a benchmark swallows SPACE"},
      {'I', 1, 2, true, A::None, false, "a benchmark swallows I"},
      {VK_F1, 1, 4, true, A::None, false, "a benchmark swallows F1"},
      {'Q', 1, 2, false, A::None, false, "a benchmark swallows any key"},
      {VK_SPACE, 2, 2, false, A::None, true, "no demo yet: default processing"},
      {VK_SPACE, 2, 2, true, A::ToggleFurryObject, true, ""},
      {VK_SPACE, 2, 4, true, A::None, true, "no SPACE on Zelbench"},
      {'P', 2, 4, true, A::TogglePostFx, true, "P on Zelbench"},
      {'P', 2, 3, true, A::None, true, "no P on a fur demo"},
      {'I', 2, 9, true, A::ToggleIndicators, true, ""},
      {VK_F5, 2, 2, true, A::ToggleGpuLoadMeter, true, ""},
      {VK_F6, 2, 2, true, A::ToggleThermometer, true, ""},
      {'T', 2, 2, true, A::ToggleTemperatureGraphs, true, ""},
      {'G', 2, 4, true, A::ToggleGpuList, true, ""},
      {VK_F1, 2, 2, true, A::ToggleHelp, true, ""},
      {VK_ADD, 2, 2, true, A::DelayUp, true, ""},
      {VK_SUBTRACT, 2, 11, true, A::DelayDown, true, ""},
      {VK_ADD, 2, 4, true, A::None, true, "no delay keys on Zelbench"},
      {VK_SUBTRACT, 2, 4, true, A::None, true, ""},
      {'K', 2, 2, true, A::ToggleWireframe, true, ""},
      {'Q', 2, 2, true, A::None, false, "any other key is swallowed"},
      {VK_F2, 2, 2, true, A::None, false, ""},
  };
  for (const Row &row : rows) {
    // The key prints as a number, so a failing 'Q' row reads "key 81".
    BurnInKeyDecision d = BurnInKeyDown(row.key, row.runMode, row.api, row.demo);
    EXPECT_EQ(row.action, d.action) << "key " << row.key << ": " << row.note;
    EXPECT_EQ(row.passOn, d.defaultProcessing) << "key " << row.key << ": " << row.note;
  }
}

TEST(BurnInKeys, CharactersAndDelay) {
  // 27 is the ESC character, which closes the run just as the key-down does.
  EXPECT_EQ(A::CloseRun, BurnInChar(27).action);
  EXPECT_TRUE(BurnInChar(27).defaultProcessing);
  EXPECT_EQ(A::None, BurnInChar(' ').action);
  EXPECT_FALSE(BurnInChar('a').defaultProcessing);

  EXPECT_EQ(1, ApplyDelayKey(A::DelayUp, 0));
  EXPECT_EQ(0, ApplyDelayKey(A::DelayDown, 0)) << "- at 0 stays at 0";
  EXPECT_EQ(4, ApplyDelayKey(A::DelayDown, 5));
  EXPECT_EQ(1000, ApplyDelayKey(A::DelayUp, 1000)) << "the settings file's limit";
  // An action that is not a delay step hands the value back unchanged.
  EXPECT_EQ(7, ApplyDelayKey(A::ToggleHelp, 7));
}

}  // namespace
