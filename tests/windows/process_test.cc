// The Win32 backend's programs and folders against real processes and files under Wine: the game
// client's start (each argument back exactly, shown maximised, in the launcher's working folder),
// the process's own arguments, the processors it may use and the private folders.

#include "platform/win32/windows_api.h"
// clang-format off
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/windows/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using windows_test::Wide;

class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The launcher's working folder is whatever it was started in; here the test's own.
    wchar_t previous[MAX_PATH * 4];
    GetCurrentDirectoryW(MAX_PATH * 4, previous);
    previousDirectory = previous;
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.path().wstring().c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryW(previousDirectory.c_str());
    windows_test::SetVariable(L"VELK_RECORD_ARGV", nullptr);
    windows_test::SetVariable(L"VELK_RECORD_START", nullptr);
  }
  // Starts the recorder through StartProgram and returns what it recorded of its arguments and
  // of its start.
  void StartRecorder(const std::vector<std::string>& arguments, std::vector<std::string>& got,
                     std::string& start) {
    const fs::path argvFile = scratch.path() / ("argv" + std::to_string(++runs));
    const fs::path startFile = scratch.path() / ("start" + std::to_string(runs));
    const std::wstring argvName = argvFile.wstring();
    const std::wstring startName = startFile.wstring();
    windows_test::SetVariable(L"VELK_RECORD_ARGV", &argvName);
    windows_test::SetVariable(L"VELK_RECORD_START", &startName);
    std::vector<std::string> argv = {windows_test::Utf8(recorder)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(platform::StartProgram(argv));
    const auto recorded = windows_test::WaitForFile(argvFile, 20s);
    ASSERT_TRUE(recorded.has_value()) << "the recorder recorded nothing";
    got = windows_test::SplitAtZeros(*recorded);
    start = windows_test::ReadFileText(startFile).value_or("");
  }
  const std::wstring recorder = windows_test::BuildProgram(VELK_ARGV_RECORDER);
  test_support::TempFolder scratch;
  std::wstring previousDirectory;
  int runs = 0;
};

// Every argument a game hand-off can carry comes back as it was given: addresses with the
// characters a page can put in them, the quoting rules' own characters and empty arguments.
TEST_F(ProgramStartTest, GameClientGetsEachArgumentExactly) {
  const std::vector<std::vector<std::string>> cases = {
      {"--url=https://game.example.com/play?server=1&token=a%2Fb%25"},
      {"--url=https://game.example.com/p?q=\"a b\"&t=\t&end=\\"},
      {"--url=https://game.example.com/登录?名字=玩家 一&emoji=😀"},
      {"a\\\\\"b", "C:\\dir with space\\", "", "\"", "\\\\server\\share"},
      {"^&|<>()%PATH%!x!"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.front());
    std::vector<std::string> got;
    std::string start;
    ASSERT_NO_FATAL_FAILURE(StartRecorder(arguments, got, start));
    ASSERT_EQ(got.size(), arguments.size() + 1);
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), arguments);
    EXPECT_NE(start.find("show=3\n"), std::string::npos) << start;  // SW_SHOWMAXIMIZED
  }
}

TEST_F(ProgramStartTest, StartsInTheLaunchersWorkingFolder) {
  std::vector<std::string> got;
  std::string start;
  ASSERT_NO_FATAL_FAILURE(StartRecorder({"--url=x"}, got, start));
  const std::string directory = "directory=" + scratch.path().string() + "\n";
  EXPECT_EQ(CompareStringOrdinal(
                Wide(directory).c_str(), -1,
                Wide(start.substr(start.find("directory="), directory.size())).c_str(), -1, TRUE),
            CSTR_EQUAL)
      << start;
  // The path portable code joins with "/" reaches the program in Windows' own form.
  EXPECT_EQ(got[0].find('/'), std::string::npos) << got[0];
}

// What cannot be started is refused with a line, never started some other way (a command
// interpreter, a search of the path).
TEST_F(ProgramStartTest, RefusesWhatCannotBeStarted) {
  const fs::path folder = scratch.path() / "a folder.exe";
  fs::create_directory(folder);
  windows_test::WriteFileText(scratch.path() / "script.bat", "echo started > started.txt\r\n");
  const std::vector<std::vector<std::string>> refused = {
      {},
      {(scratch.path() / "missing.exe").string(), "--url=x"},
      {folder.string()},
      {"C:\\bad\"name.exe"},
      // A batch file would need cmd.exe, which StartProgram never runs.
      {(scratch.path() / "script.bat").string()},
      // No search: a bare name is not looked up on PATH.
      {"cmd.exe", "/c", "echo started > started.txt"},
  };
  for (const auto& argv : refused) {
    SCOPED_TRACE(argv.empty() ? "(empty)" : argv.front());
    EXPECT_FALSE(platform::StartProgram(argv));
  }
  Sleep(500);
  EXPECT_FALSE(fs::exists(scratch.path() / "started.txt"));
}

// The process's own arguments as the launcher reads them, whatever the quoting.
TEST_F(ProgramStartTest, ProcessArgumentsComeBackAsUtf8) {
  const fs::path out = scratch.path() / "arguments";
  const std::vector<std::string> given = {
      "arguments", out.string(), "--url=https://x/?a=1&b=\"c d\"", "", "参数\\", "tab\there"};
  std::vector<std::string> argv = {windows_test::Utf8(windows_test::BuildProgram(VELK_PROBE))};
  argv.insert(argv.end(), given.begin(), given.end());
  ASSERT_TRUE(platform::StartProgram(argv));
  const auto recorded = windows_test::WaitForFile(out, 20s);
  ASSERT_TRUE(recorded.has_value());
  const std::vector<std::string> got = windows_test::SplitAtZeros(*recorded);
  ASSERT_EQ(got.size(), given.size() + 1);
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), given);
}

// The count follows the process's affinity, not the machine's size.
TEST(ProcessorsTest, CountFollowsTheAffinity) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  const int all = platform::CountUsableProcessors();
  EXPECT_GE(all, 1);
  EXPECT_LE(all, static_cast<int>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
  if (!SetProcessAffinityMask(GetCurrentProcess(), 1)) GTEST_SKIP() << "no affinity here";
  const int narrowed = platform::CountUsableProcessors();
  SetProcessAffinityMask(GetCurrentProcess(), process);
  EXPECT_EQ(narrowed, 1);
}

class PrivateFolderTest : public ::testing::Test {
 protected:
  test_support::TempFolder scratch;
};

TEST_F(PrivateFolderTest, MakesEachMissingParent) {
  // Either separator, as portable code joins paths with "/".
  const std::string nested = scratch.path().string() + "/one/two\\three/";
  EXPECT_TRUE(platform::CreatePrivateFolder(nested));
  EXPECT_TRUE(fs::is_directory(scratch.path() / "one" / "two" / "three"));
  // An existing folder is fine, and keeps what it holds.
  windows_test::WriteFileText(scratch.path() / "one" / "kept", "kept");
  EXPECT_TRUE(platform::CreatePrivateFolder((scratch.path() / "one").string()));
  EXPECT_EQ(windows_test::ReadFileText(scratch.path() / "one" / "kept").value_or(""), "kept");
  // Nothing is left behind by the check that files can be made there.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path() / "one" / "two" / "three"),
                          fs::directory_iterator()),
            0);
}

TEST_F(PrivateFolderTest, RefusesAFileInTheWay) {
  windows_test::WriteFileText(scratch.path() / "file", "x");
  EXPECT_FALSE(platform::CreatePrivateFolder((scratch.path() / "file").string()));
  EXPECT_FALSE(platform::CreatePrivateFolder((scratch.path() / "file" / "below").string()));
  EXPECT_FALSE(platform::CreatePrivateFolder(""));
  EXPECT_EQ(windows_test::ReadFileText(scratch.path() / "file").value_or(""), "x");
}

// A new folder does not inherit its parent's list, which beside a portable launcher may let
// every user read it: its own list names the user and the system alone.
TEST_F(PrivateFolderTest, NewFolderIsTheUsersAlone) {
  const fs::path folder = scratch.path() / "private";
  ASSERT_TRUE(platform::CreatePrivateFolder(folder.string()));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  ASSERT_EQ(
      GetNamedSecurityInfoW(folder.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, &descriptor),
      ERROR_SUCCESS);
  wchar_t* text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  const std::wstring sddl = text;
  LocalFree(text);
  LocalFree(descriptor);
  // Wine keeps a file's entries but not the mark that stops inheritance.
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version") != nullptr;
  if (!wine) {
    EXPECT_EQ(sddl.rfind(L"D:P", 0), 0u) << windows_test::Utf8(sddl);
  }
  // Exactly two entries, neither for everyone, the users or the authenticated users.
  EXPECT_EQ(dacl != nullptr ? dacl->AceCount : 0, 2);
  for (const wchar_t* group : {L";WD)", L";BU)", L";AU)"}) {
    EXPECT_EQ(sddl.find(group), std::wstring::npos) << windows_test::Utf8(sddl);
  }
  EXPECT_NE(sddl.find(L";SY)"), std::wstring::npos) << windows_test::Utf8(sddl);
}

TEST(KnownFoldersTest, AreAbsoluteFoldersOfTheUser) {
  const std::string documents = platform::GetDocumentsFolder();
  EXPECT_TRUE(fs::is_directory(documents)) << documents;
  const std::string cache = platform::GetUserCacheFolder();
  EXPECT_TRUE(fs::path(cache).is_absolute()) << cache;
  const std::string executable = platform::GetExecutableDirectory();
  EXPECT_TRUE(fs::exists(fs::path(executable) / "platform_win32_process_tests.exe")) << executable;
}

}  // namespace
