// When a page that failed for want of a network is tried again, and which failures are.

#include "engine/webkit/retry_schedule.h"

#include <gtest/gtest.h>

namespace {

using engine_webkit::IsRetriedLoadError;
using engine_webkit::RetryDelay;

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

}  // namespace
