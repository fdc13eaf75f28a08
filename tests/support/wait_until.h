#pragma once

// Waiting in tests for something that another process does: the condition is asked again every
// 50 ms until it holds or the time is up.

#include <chrono>
#include <thread>

namespace test_support {

// True as soon as `condition()` returns true; false once `timeout` has passed without it.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace test_support
