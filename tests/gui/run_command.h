#pragma once

// Runs a desktop tool (xdotool, say) the way a user's input would arrive, and fails the test
// when the tool fails.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace gui {

inline void RunCommand(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace gui
