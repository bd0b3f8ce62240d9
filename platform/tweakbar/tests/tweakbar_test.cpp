#include "tweakbar.h"

#include <gtest/gtest.h>

namespace {

TEST(TweakBar, WithoutABarNoMessageIsHandled) {
  ASSERT_EQ(0, TwGetBarCount());
  const UINT messages[] = {WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_SIZE, WM_CLOSE};
  for (UINT message : messages)
    EXPECT_EQ(0, TwEventWin(nullptr, message, VK_ESCAPE, 0)) << "message " << message;
}

}  // namespace
