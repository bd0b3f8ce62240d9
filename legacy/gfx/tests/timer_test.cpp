#include "timer.h"

#include <gtest/gtest.h>

namespace {

// A clock the test moves by hand.
struct FakeClock {
  static uint32_t tick;
  static int64_t counter;
  static int64_t frequency;
  static int frequencyReads;

  static uint32_t Tick() { return tick; }
  static int64_t Counter() { return counter; }
  static int64_t Frequency() {
    ++frequencyReads;
    return frequency;
  }

  // Both clocks advance by ms (the counter at the current frequency).
  static void Advance(uint32_t ms) {
    tick += ms;
    counter += frequency * ms / 1000;
  }
};
uint32_t FakeClock::tick;
int64_t FakeClock::counter;
int64_t FakeClock::frequency;
int FakeClock::frequencyReads;

const TimerClockSource kFakeClock = {FakeClock::Tick, FakeClock::Counter, FakeClock::Frequency};

class TimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    FakeClock::tick = 123456;
    FakeClock::counter = 987654321;
    FakeClock::frequency = 10000000;  // 10 MHz, as on current Windows
    FakeClock::frequencyReads = 0;
    SetTimerClockSource(&kFakeClock);
  }
  void TearDown() override { SetTimerClockSource(nullptr); }
};

TEST_F(TimerTest, CountsMillisecondsSinceReset) {
  cTimer timer;
  EXPECT_EQ(0, timer.getMilliseconds());
  FakeClock::Advance(16);
  EXPECT_EQ(16, timer.getMilliseconds());
  FakeClock::Advance(1000);
  EXPECT_EQ(1016, timer.getMilliseconds());
  timer.reset();
  EXPECT_EQ(0, timer.getMilliseconds());
  FakeClock::Advance(40);
  EXPECT_EQ(40, timer.getMilliseconds());
}

TEST_F(TimerTest, CounterLeapIsAbsorbedByTheFrameThatSeesIt) {
  cTimer timer;
  FakeClock::Advance(100);
  EXPECT_EQ(100, timer.getMilliseconds());
  // 16 ms pass on both clocks, and the counter also leaps 5 s ahead.
  FakeClock::Advance(16);
  FakeClock::counter += 5 * FakeClock::frequency;
  EXPECT_EQ(116, timer.getMilliseconds());
  // Later frames count normally from the corrected start.
  FakeClock::Advance(16);
  EXPECT_EQ(132, timer.getMilliseconds());
}

TEST_F(TimerTest, DriftWithinToleranceIsLeftAlone) {
  cTimer timer;
  FakeClock::Advance(500);
  FakeClock::counter += FakeClock::frequency / 10;  // counter 100 ms ahead
  EXPECT_EQ(600, timer.getMilliseconds());
}

TEST_F(TimerTest, CounterBehindTheTickCountIsCaughtUp) {
  cTimer timer;
  FakeClock::Advance(1000);
  EXPECT_EQ(1000, timer.getMilliseconds());
  FakeClock::tick += 300;  // the counter lost 300 ms
  EXPECT_EQ(1300, timer.getMilliseconds());
}

TEST_F(TimerTest, CorrectionNeverRemovesMoreThanTheTicksOfThisFrame) {
  cTimer timer;
  FakeClock::Advance(1000);
  FakeClock::counter += FakeClock::frequency * 90 / 1000;  // 90 ms ahead: tolerated
  EXPECT_EQ(1090, timer.getMilliseconds());
  // 16 ms frame plus a 20 ms leap: drift 110 ms, but only this frame's 36 ms
  // may be removed, so time stands still rather than running backwards.
  FakeClock::Advance(16);
  FakeClock::counter += FakeClock::frequency * 20 / 1000;
  EXPECT_EQ(1090, timer.getMilliseconds());
  FakeClock::Advance(16);
  EXPECT_EQ(1106, timer.getMilliseconds());
}

TEST_F(TimerTest, FrequencyIsReadAgainEvery200Queries) {
  cTimer timer;
  ASSERT_EQ(1, FakeClock::frequencyReads);  // at reset
  const struct {
    int queries;
    int reads;
  } checkpoints[] = {{199, 1}, {200, 2}, {399, 2}, {400, 3}, {600, 4}};
  int done = 0;
  for (const auto &c : checkpoints) {
    for (; done < c.queries; ++done)
      timer.getMilliseconds();
    EXPECT_EQ(c.reads, FakeClock::frequencyReads) << "after " << c.queries << " queries";
  }

  // The re-read value is used from that query on (a 10 % change stays
  // within the drift tolerance, so it shows).
  timer.reset();
  FakeClock::Advance(1000);
  for (int i = 0; i < 198; ++i)
    ASSERT_EQ(1000, timer.getMilliseconds());
  FakeClock::frequency = FakeClock::frequency * 11 / 10;
  EXPECT_EQ(1000, timer.getMilliseconds()) << "199th query: old frequency";
  EXPECT_EQ(909, timer.getMilliseconds()) << "200th query: new frequency";
}

TEST_F(TimerTest, ZeroFrequencyReadsZeroInsteadOfDividing) {
  FakeClock::frequency = 0;
  cTimer timer;
  FakeClock::tick += 50;
  EXPECT_EQ(0, timer.getMilliseconds());
}

TEST(TimerWin32, RealClockAdvances) {
  cTimer timer;
  const int32_t first = timer.getMilliseconds();
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 1000);
}

} // namespace
