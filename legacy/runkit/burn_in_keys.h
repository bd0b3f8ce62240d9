// The hot keys of the burn-in window: what a WM_KEYDOWN or WM_CHAR does,
// as a pure decision that the window procedure carries out.
#pragma once

enum class BurnInKeyAction {
  None,
  CloseRun,  // ESC: CloseBurnIn
  ToggleFurryObject,
  TogglePostFx,
  ToggleIndicators,
  ToggleGpuLoadMeter,
  ToggleThermometer,
  ToggleTemperatureGraphs,
  ToggleGpuList,
  ToggleHelp,
  DelayUp,    // tone_down_delay_ms + 1
  DelayDown,  // tone_down_delay_ms - 1 while above 0
  ToggleWireframe,
};

struct BurnInKeyDecision {
  BurnInKeyAction action;
  bool defaultProcessing;  // pass the message on; else the procedure returns 1
};

// WM_KEYDOWN with virtual key `key`. ESC always closes the run. A benchmark
// (runMode 1) swallows every other key. In a stability run the keys act only
// while a demo exists (without one they go to default processing); a key of
// the table is then passed on (a key meant for another API code does
// nothing), any other key is swallowed. API code 4 is the Zelbench demo:
// it has P (post-processing) and neither SPACE nor + and -.
BurnInKeyDecision BurnInKeyDown(unsigned key, int runMode, int apiCode, bool demoExists);

// WM_CHAR: ESC closes the run (and is passed on), every other character is
// swallowed.
BurnInKeyDecision BurnInChar(unsigned character);

// The rendering delay after + or - (ms): + adds 1 up to the settings file's
// limit of 1000, - takes 1 while above 0.
int ApplyDelayKey(BurnInKeyAction action, int delayMs);
