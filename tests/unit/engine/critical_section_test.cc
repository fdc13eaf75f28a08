/*
 * Checks that a scoped lock on a critical section keeps a second thread out until the first scope
 * ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/cef_critical_section.h"
#include "engine/cef_scoped_lock.h"

namespace {

TEST(CriticalSectionTest, AnotherThreadWaitsWhileTheLockIsHeld) {
  CefCriticalSection lock;
  std::atomic<bool> entered{false};
  std::thread other;
  {
    CefScopedLock guard(lock);
    other = std::thread([&] {
      CefScopedLock inner(lock);
      entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
  }
  // Must come after the guard's scope: joining while the lock is held would deadlock.
  other.join();
  EXPECT_TRUE(entered);
}

}  // namespace
