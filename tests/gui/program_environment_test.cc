// The environment of the programs the launcher starts for the player: a variable the launcher
// set for itself (and its engine processes) stays out of it, one the launcher was given reaches
// them unchanged.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/gtk/own_environment.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a program started through StartProgram sees of `name`: its value, or "unset".
std::string SeenByStartedProgram(const std::string& name) {
  std::string pattern = (fs::temp_directory_path() / "velk-environment.XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  const fs::path seen = folder / "seen.txt";
  const fs::path done = folder / "done";
  EXPECT_TRUE(platform::StartProgram({"/bin/sh", "-c",
                                      "printf '%s' \"${" + name + "-unset}\" > '" + seen.string() +
                                          "'; : > '" + done.string() + "'"}));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(done) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  std::ifstream file(seen);
  std::stringstream content;
  content << file.rdbuf();
  fs::remove_all(folder);
  return content.str();
}

TEST(ProgramEnvironment, OwnDefaultsStayOutOfStartedProgramsAndGivenValuesReachThem) {
  struct Case {
    const char* name;
    const char* given;  // the value the launcher was started with, or null
    bool expectSet;
    const char* expectInLauncher;
    const char* expectInProgram;
  };
  for (const Case& c : {
           Case{"VELK_TEST_OWN_DEFAULT", nullptr, true, "1", "unset"},
           Case{"VELK_TEST_GIVEN_VALUE", "0", false, "0", "0"},
           Case{"VELK_TEST_GIVEN_EMPTY", "", false, "", ""},
       }) {
    if (c.given != nullptr) setenv(c.name, c.given, 1);
    EXPECT_EQ(platform::gtk::SetOwnEnvironmentDefault(c.name, "1"), c.expectSet) << c.name;
    const char* inLauncher = std::getenv(c.name);
    ASSERT_NE(inLauncher, nullptr) << c.name;
    EXPECT_STREQ(inLauncher, c.expectInLauncher) << c.name;
    EXPECT_EQ(SeenByStartedProgram(c.name), c.expectInProgram) << c.name;
  }
  // Everything else of the environment still reaches the program.
  setenv("VELK_TEST_UNRELATED", "kept", 1);
  EXPECT_EQ(SeenByStartedProgram("VELK_TEST_UNRELATED"), "kept");
}

}  // namespace
