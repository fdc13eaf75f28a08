// When a page that failed for want of a network is tried again, and which failures are; when a
// page whose process ended is reloaded.

#include "engine/retry_schedule.h"

#include <gtest/gtest.h>

#include "engine/crash_reload_schedule.h"

namespace {

using engine_schedule::IsRetriedLoadError;
using engine_schedule::RetryDelay;

TEST(RetryScheduleTest, TheDelayDoublesFromTwoSecondsUpToAMinute) {
  const int expected[] = {2, 4, 8, 16, 32, 60, 60, 60};
  for (int attempt = 0; attempt < 8; ++attempt) {
    EXPECT_EQ(RetryDelay(attempt).count(), expected[attempt]) << "attempt " << attempt;
  }
  // However long the player leaves it, the pause stays a minute and never overflows.
  EXPECT_EQ(RetryDelay(1000000).count(), 60);
}

TEST(RetryScheduleTest, OnlyConnectionErrorsAreRetried) {
  for (int error : {-100, -101, -102, -105, -107, -109, -118, -199}) {
    EXPECT_TRUE(IsRetriedLoadError(error)) << error;
  }
  // Failed, aborted, file not found, untrusted certificate, refused scheme and port, cache miss.
  for (int error : {-2, -3, -6, -99, -200, -202, -301, -302, -311, -400, 0}) {
    EXPECT_FALSE(IsRetriedLoadError(error)) << error;
  }
}

TEST(CrashReloadScheduleTest, QuickEndsAfterTwoFreeReloadsWaitDoublingUpToThirtySeconds) {
  using namespace std::chrono_literals;
  engine_schedule::CrashReloadSchedule schedule;
  auto now = engine_schedule::CrashReloadSchedule::Clock::time_point{} + 1h;
  // The first end ever is no quick one, nor are the next two quick ones.
  const long long expected[] = {0, 0, 0, 250, 500, 1000, 2000, 4000, 8000, 16000, 30000, 30000};
  for (long long pause : expected) {
    const auto delay = schedule.ProcessEnded(now);
    EXPECT_EQ(delay.count(), pause) << "quick ends " << schedule.QuickEnds();
    now += delay;
    schedule.Reloaded(now);
    now += 1999ms;
  }
  EXPECT_EQ(engine_schedule::ReloadDelay(1000000).count(), 30000) << "never overflows";

  // A process that lived for QUICK_LIFETIME starts the count afresh.
  now += 1ms;
  EXPECT_EQ(schedule.ProcessEnded(now).count(), 0);
  EXPECT_EQ(schedule.QuickEnds(), 0);
}

}  // namespace
