// When the speech synthesis stand-ins may take flite's place: all of them or none, from a folder
// that a library path can name, and the library path only where the user gave none.

#include "engine/webkit/speech_stand_ins.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace engine_webkit {
namespace {

namespace fs = std::filesystem;

using test_support::TempFolder;

const fs::path BUILT = fs::path(VELK_WEB_PROCESS_EXTENSION_FOLDER) / "speech";

// A copy of the built stand-ins in `folder`.
void CopyStandIns(const fs::path& folder) {
  fs::create_directories(folder);
  for (const std::string& name : SpeechStandInNames()) fs::copy_file(BUILT / name, folder / name);
}

TEST(SpeechStandInsTest, AllOrNoneFromAFolderALibraryPathCanName) {
  const std::vector<std::string> names = SpeechStandInNames();
  if (names.empty()) GTEST_SKIP() << "this build has no speech stand-ins";
  // One per flite library WebKit needs, flite's own among them.
  EXPECT_NE(std::find(names.begin(), names.end(), "libflite.so.1"), names.end());
  TempFolder temp;
  const fs::path root = temp.path();
  struct Case {
    const char* what;
    fs::path folder;
    void (*damage)(const fs::path& folder);
    bool usable;
  };
  const Case cases[] = {
      {"all in place", root / "whole", nullptr, true},
      {"one missing", root / "missing",
       [](const fs::path& folder) { fs::remove(folder / "libflite_cmu_us_kal.so.1"); }, false},
      {"one cut short", root / "short",
       [](const fs::path& folder) { fs::resize_file(folder / "libflite.so.1", 300); }, false},
      // The loader would read two folders, the second relative to the working folder.
      {"a ':' in the path", root / "games:old", nullptr, false},
      {"a ';' in the path", root / "games;old", nullptr, false},
      // The loader would read "$ORIGIN" as the program's own folder.
      {"a '$' in the path", root / "$ORIGIN", nullptr, false},
      {"a relative path", "speech", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder.is_absolute()) CopyStandIns(c.folder);
    if (c.damage != nullptr) c.damage(c.folder);
    EXPECT_EQ(WhySpeechStandInsUnusable(c.folder.string(), names).empty(), c.usable)
        << WhySpeechStandInsUnusable(c.folder.string(), names);
  }
  EXPECT_FALSE(WhySpeechStandInsUnusable((root / "whole").string(), {}).empty())
      << "a build without stand-ins";
}

TEST(SpeechStandInsTest, OnlyTheLaunchersLibraryPathIsSetAndTakenBack) {
  if (SpeechStandInNames().empty()) GTEST_SKIP() << "this build has no speech stand-ins";
  TempFolder temp;
  const fs::path folder = temp.path() / "speech";
  CopyStandIns(folder);
  unsetenv(LIBRARY_PATH_VARIABLE);
  unsetenv(SPEECH_STAND_INS_VARIABLE);

  // The user's library path stands: WebKit's processes then load flite themselves.
  setenv(LIBRARY_PATH_VARIABLE, "/users/choice", 1);
  EXPECT_FALSE(ShareSpeechStandIns(folder.string()));
  EXPECT_STREQ(std::getenv(LIBRARY_PATH_VARIABLE), "/users/choice");
  EXPECT_EQ(std::getenv(SPEECH_STAND_INS_VARIABLE), nullptr);
  // As in a web process: a library path not the launcher's stays.
  ForgetSpeechStandInPath();
  EXPECT_STREQ(std::getenv(LIBRARY_PATH_VARIABLE), "/users/choice");
  unsetenv(LIBRARY_PATH_VARIABLE);

  // A missing folder is a build without stand-ins beside the program.
  EXPECT_FALSE(ShareSpeechStandIns((temp.path() / "none").string()));
  EXPECT_EQ(std::getenv(LIBRARY_PATH_VARIABLE), nullptr);

  ASSERT_TRUE(ShareSpeechStandIns(folder.string()));
  EXPECT_STREQ(std::getenv(LIBRARY_PATH_VARIABLE), folder.c_str());
  EXPECT_STREQ(std::getenv(SPEECH_STAND_INS_VARIABLE), folder.c_str());
  ForgetSpeechStandInPath();
  EXPECT_EQ(std::getenv(LIBRARY_PATH_VARIABLE), nullptr);
  EXPECT_EQ(std::getenv(SPEECH_STAND_INS_VARIABLE), nullptr);
}

}  // namespace
}  // namespace engine_webkit
