// The diagnostic log on Windows, under Wine in a prefix of this test's own: the lines of a real
// launcher-shaped process reach the file and its standard error, the log is rotated at its
// bound, what is not a disk file in its place is refused with the process still running, and a
// started program writes to the launcher's original standard error, not the log.

#include <windows.h>
// clang-format off
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/command_line_quoting.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using windows_test::ChildProcess;
using windows_test::ReadFileText;

constexpr std::uintmax_t BOUND = 1u << 20;

fs::path LogFolder() {
  wchar_t* path = nullptr;
  SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path);
  const fs::path folder = fs::path(path) / "velk-launcher";
  CoTaskMemFree(path);
  return folder;
}

using UnixName = char*(CDECL*)(const wchar_t*);

// Wine's own function for the Unix path of a Windows one; null on Windows itself.
UnixName WineUnixName() {
  return reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
}

std::wstring UnixPath(const fs::path& path) {
  char* name = WineUnixName()(path.wstring().c_str());
  if (name == nullptr) return {};
  const std::wstring unix = windows_test::Wide(name);
  HeapFree(GetProcessHeap(), 0, name);
  return unix;
}

// Runs a shell command on the machine Wine runs on, to its end. Wine's process for a Unix
// program may end before the program has, so the command marks its end in a file of its own.
void RunUnix(const std::wstring& command) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  static int runs = 0;
  const fs::path done = fs::path(folder) / ("unix-done-" + std::to_string(GetCurrentProcessId()) +
                                            "-" + std::to_string(++runs));
  // Wine splits a Unix program's command line by Windows' rules.
  std::wstring line = windows_test::Wide(
      platform::core::QuoteCommandLine(
          {"sh", "-c", windows_test::Utf8(command + L"; : > \"" + UnixPath(done) + L"\"")})
          .value());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(windows_test::WaitForFile(done, 10s).has_value());
  DeleteFileW(done.wstring().c_str());
}

// A link to a folder, as a player's tools or another program could leave one. Wine makes no
// reparse point itself; it shows a Unix symbolic link to a folder as one, and runs Unix programs.
void MakeFolderLink(const fs::path& link, const fs::path& target) {
  if (WineUnixName() == nullptr) {
    ASSERT_TRUE(CreateSymbolicLinkW(
        link.wstring().c_str(), target.wstring().c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    return;
  }
  ASSERT_NO_FATAL_FAILURE(
      RunUnix(L"ln -sT \"" + UnixPath(target) + L"\" \"" + UnixPath(link) + L"\""));
  ASSERT_NE(GetFileAttributesW(link.wstring().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

// Removes a file or a folder with all it holds; a link goes, never what it leads to.
void RemoveTree(const fs::path& path) {
  // Wine removes a Unix link to a folder, or one that leads nowhere, by no Windows call.
  if (WineUnixName() != nullptr) {
    RunUnix(L"rm -rf \"" + UnixPath(path) + L"\"");
    return;
  }
  const std::wstring name = path.wstring();
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DeleteFileW(name.c_str());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (!DeleteFileW(name.c_str())) RemoveDirectoryW(name.c_str());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(name.c_str());
    return;
  }
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileW((name + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring child = entry.cFileName;
      if (child != L"." && child != L"..") RemoveTree(path / child);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(name.c_str());
}

class DiagnosticLogTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveTree(folder); }
  void TearDown() override { RemoveTree(folder); }
  // Runs the probe to its end; its standard error (the launcher's original one) is returned.
  std::string RunProbe(const std::vector<std::wstring>& arguments) {
    const fs::path errors = scratch.path() / ("errors" + std::to_string(++runs));
    ChildProcess probe(windows_test::BuildProgram(VELK_PROBE), arguments, errors);
    EXPECT_TRUE(probe.started());
    EXPECT_EQ(probe.Wait(60s), std::optional<DWORD>(0));
    return ReadFileText(errors).value_or("");
  }
  std::string Log() const { return ReadFileText(folder / "launcher.log").value_or(""); }
  const fs::path folder = LogFolder();
  test_support::TempFolder scratch;
  int runs = 0;
};

TEST_F(DiagnosticLogTest, LinesReachTheFileAndStandardError) {
  const std::string errors = RunProbe({L"log", L"3", L"40"});
  const std::string log = Log();
  for (const char* line : {"probe: log kept\n", "probe line 000002 ",
                           "probe: through the C runtime\n", "probe: still running\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " is not in the log:\n" << log;
    EXPECT_NE(errors.find(line), std::string::npos) << line << " is not on standard error";
  }
  // Each line of the file begins with its UTC time; standard error's lines are as written.
  const std::regex stamped(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ [^\n]*\n)+$)");
  EXPECT_TRUE(std::regex_match(log, stamped)) << log;
  EXPECT_EQ(errors.rfind("probe: log kept\n", 0), 0u) << errors;
  // A second run appends.
  RunProbe({L"log", L"1", L"40"});
  const std::string again = Log();
  EXPECT_EQ(again.rfind(log, 0), 0u);
  EXPECT_GT(again.size(), log.size());
}

TEST_F(DiagnosticLogTest, RotatesAtItsBound) {
  // At start: a log past the bound becomes the old one.
  fs::create_directories(folder);
  windows_test::WriteFileText(folder / "launcher.log", std::string(BOUND + 10, 'o') + "\n");
  RunProbe({L"log", L"1", L"40"});
  EXPECT_EQ(fs::file_size(folder / "launcher.log.1"), BOUND + 11);
  EXPECT_NE(Log().find("probe: still running"), std::string::npos);
  EXPECT_LT(fs::file_size(folder / "launcher.log"), 4096u);

  // While running: 1.5 MiB of lines leave one old log of about the bound and the rest, and no
  // line is lost or cut between the two.
  RunProbe({L"log", L"1500", L"1000"});
  const std::string old = ReadFileText(folder / "launcher.log.1").value_or("");
  const std::string current = Log();
  EXPECT_GE(old.size(), BOUND);
  EXPECT_LT(old.size(), BOUND + 2048);
  EXPECT_EQ(old.back(), '\n');
  EXPECT_NE(current.find("probe: still running"), std::string::npos);
  const std::string both = old + current;
  for (int i = 0; i < 1500; i += 149) {
    char line[32];
    std::snprintf(line, sizeof line, "probe line %06d x", i);
    EXPECT_NE(both.find(line), std::string::npos) << line;
  }
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);
}

// What is not a disk file in the log's place, or a link in its folder's, is refused with one
// line; the launcher runs on, its lines on standard error, and nothing is written through it.
TEST_F(DiagnosticLogTest, RefusesWhatIsNotADiskFileWithTheLauncherRunning) {
  const fs::path elsewhere = scratch.path() / "elsewhere";
  struct Case {
    const char* name;
    void (*make)(const fs::path& folder, const fs::path& elsewhere);
  };
  const Case cases[] = {
      {"a folder as the log",
       [](const fs::path& f, const fs::path&) { fs::create_directories(f / "launcher.log"); }},
      {"a link to a folder as the log",
       [](const fs::path& f, const fs::path& e) {
         fs::create_directories(f);
         MakeFolderLink(f / "launcher.log", e);
       }},
      {"a link as the log's folder",
       [](const fs::path& f, const fs::path& e) { MakeFolderLink(f, e); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fs::create_directories(elsewhere);
    ASSERT_NO_FATAL_FAILURE(c.make(folder, elsewhere));
    const std::string errors = RunProbe({L"log", L"2", L"40"});
    EXPECT_NE(errors.find("velk-launcher: no log file at"), std::string::npos) << errors;
    EXPECT_NE(errors.find("probe: log not kept"), std::string::npos) << errors;
    EXPECT_NE(errors.find("probe: still running"), std::string::npos) << errors;
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 0);
    TearDown();
    RemoveTree(elsewhere);
  }
}

// The game client outlives the launcher: it writes to the standard error the launcher was
// given, never into the log's pipe.
TEST_F(DiagnosticLogTest, StartedProgramGetsTheOriginalStandardError) {
  const fs::path start = scratch.path() / "start";
  const std::wstring startName = start.wstring();
  const std::wstring marker = L"recorder: written by the started program";
  windows_test::SetVariable(L"VELK_RECORD_START", &startName);
  windows_test::SetVariable(L"VELK_RECORD_STDERR", &marker);
  const std::string errors =
      RunProbe({L"log-start", windows_test::BuildProgram(VELK_ARGV_RECORDER)});
  windows_test::SetVariable(L"VELK_RECORD_START", nullptr);
  windows_test::SetVariable(L"VELK_RECORD_STDERR", nullptr);
  const auto record = windows_test::WaitForFile(start, 20s);
  ASSERT_TRUE(record.has_value());
  EXPECT_NE(record->find("stderr=disk"), std::string::npos) << *record;
  // The recorder may write after the probe ended; its record comes after its line.
  const fs::path errorsFile = scratch.path() / ("errors" + std::to_string(runs));
  const std::string after = ReadFileText(errorsFile).value_or(errors);
  EXPECT_NE(after.find(windows_test::Utf8(marker)), std::string::npos) << after;
  EXPECT_NE(after.find("probe: program started"), std::string::npos) << after;
  EXPECT_NE(Log().find("probe: program started"), std::string::npos);
  EXPECT_EQ(Log().find(windows_test::Utf8(marker)), std::string::npos) << Log();
}

}  // namespace
