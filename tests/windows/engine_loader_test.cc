// The engine module's loading on Windows, with real libraries under Wine: the probe program
// (engine_loader_probe.cc) loads the module the way the launcher's executable does, from a
// folder of the test's own whose name is not ASCII, with a working folder and a PATH of the
// test's own that hold other libraries under the same names. Each case is a fresh process,
// because a process loads its module once.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* MODULE_NAME = L"velk-engine-webview2.dll";

// What a finished probe said.
struct ProbeRun {
  DWORD exitCode = 0;
  std::string output;
  std::string errors;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A program's text output with Windows' line ends made "\n", as the C runtime writes "\n".
std::string Lines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// A file the child may write to as its standard output or error.
HANDLE InheritableFile(const fs::path& path) {
  SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs `program` in `workingFolder` with `path` as its PATH, and waits for it.
ProbeRun RunProbe(const fs::path& program, const fs::path& workingFolder, const fs::path& path,
                  const fs::path& scratch) {
  const fs::path outputFile = scratch / "output.txt";
  const fs::path errorFile = scratch / "errors.txt";
  HANDLE output = InheritableFile(outputFile);
  HANDLE errors = InheritableFile(errorFile);
  EXPECT_NE(output, INVALID_HANDLE_VALUE);
  EXPECT_NE(errors, INVALID_HANDLE_VALUE);

  // The child takes its environment from this process's, PATH changed for the call.
  std::vector<wchar_t> oldPath(32768);
  const DWORD oldLength = ::GetEnvironmentVariableW(L"PATH", oldPath.data(), 32768);
  const std::wstring newPath = path.wstring() + L";" + std::wstring(oldPath.data(), oldLength);
  ::SetEnvironmentVariableW(L"PATH", newPath.c_str());

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, workingFolder.c_str(), &startup, &process);
  ::SetEnvironmentVariableW(L"PATH", oldLength > 0 ? oldPath.data() : nullptr);
  ::CloseHandle(output);
  ::CloseHandle(errors);
  ProbeRun run;
  if (!started) {
    ADD_FAILURE() << "cannot start the probe, error " << ::GetLastError();
    return run;
  }
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  ::GetExitCodeProcess(process.hProcess, &run.exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  run.output = Lines(ReadFile(outputFile));
  run.errors = Lines(ReadFile(errorFile));
  return run;
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The libraries a case puts somewhere, each a built file and the name it gets there.
struct Placed {
  const char* source;
  const wchar_t* name;
};

// The built files, by the names the cases use: beside this test program, each fake module in a
// folder of its own.
fs::path Built(const std::string& which) {
  std::wstring self(32768, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  const fs::path folder = fs::path(self).parent_path();
  if (which == "probe") return folder / L"engine_loader_probe.exe";
  if (which == "module") return folder / L"fake_engine_module" / MODULE_NAME;
  if (which == "planted") return folder / L"planted_engine_module" / MODULE_NAME;
  if (which == "helper") return folder / L"velk-fake-helper.dll";
  if (which == "empty") return folder / L"empty_engine_module" / MODULE_NAME;
  ADD_FAILURE() << "no built file " << which;
  return fs::path();
}

struct LoadingCase {
  const char* name;
  // Beside the probe, in its working folder, and in a folder at the head of its PATH.
  std::vector<Placed> beside;
  std::vector<Placed> working;
  std::vector<Placed> onPath;
  // What the probe prints on standard output, and a part of its one diagnostic line (none
  // expected when empty).
  const char* expectedOutput;
  const char* expectedLine;
  // Instead of a library, the module's name beside the probe is a folder, or the module cut
  // short.
  bool folderAsModule = false;
  bool cutShort = false;
};

void PrintTo(const LoadingCase& c, std::ostream* out) {
  *out << c.name;
}

class EngineLoaderTest : public ::testing::TestWithParam<LoadingCase> {};

TEST_P(EngineLoaderTest, LoadsOnlyTheModuleBesideTheExecutable) {
  const LoadingCase& c = GetParam();
  test_support::TempFolder scratch;
  const fs::path beside = scratch.path() / L"游戏 启动器";
  const fs::path working = scratch.path() / L"working";
  const fs::path onPath = scratch.path() / L"on-path";
  for (const fs::path& folder : {beside, working, onPath}) fs::create_directories(folder);
  const fs::path probe = beside / L"velk-launcher.exe";
  fs::copy_file(Built("probe"), probe);
  const auto place = [](const std::vector<Placed>& files, const fs::path& folder) {
    for (const Placed& file : files) fs::copy_file(Built(file.source), folder / file.name);
  };
  place(c.beside, beside);
  place(c.working, working);
  place(c.onPath, onPath);
  if (c.folderAsModule) fs::create_directory(beside / MODULE_NAME);
  if (c.cutShort) {
    const std::string whole = ReadFile(Built("module"));
    std::ofstream(beside / MODULE_NAME, std::ios::binary) << whole.substr(0, whole.size() / 3);
  }

  const ProbeRun run = RunProbe(probe, working, onPath, scratch.path());
  EXPECT_EQ(run.exitCode, 0u) << run.output << run.errors;
  EXPECT_EQ(run.output, std::string(c.expectedOutput) + "\n");
  if (*c.expectedLine == '\0') {
    EXPECT_EQ(run.errors, "");
  } else {
    // One line, saying what was wrong with which file, and what the player is left with.
    EXPECT_NE(run.errors.find(c.expectedLine), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(Utf8(beside / MODULE_NAME)), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.rfind("velk-launcher: engine: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("; the launcher runs without its browser\n"), std::string::npos);
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineLoaderTest,
    ::testing::Values(
        LoadingCase{"BesideWithItsLibrary",
                    {{"module", MODULE_NAME}, {"helper", L"velk-fake-helper.dll"}},
                    {{"planted", MODULE_NAME}},
                    {{"planted", MODULE_NAME}},
                    "module 1",
                    ""},
        LoadingCase{"OnlyInTheWorkingFolderAndOnPath",
                    {},
                    {{"planted", MODULE_NAME}},
                    {{"planted", MODULE_NAME}},
                    "no module",
                    "no engine module at "},
        LoadingCase{"ItsLibraryOnlyInTheWorkingFolderAndOnPath",
                    {{"module", MODULE_NAME}},
                    {{"helper", L"velk-fake-helper.dll"}},
                    {{"helper", L"velk-fake-helper.dll"}},
                    "no module",
                    "cannot load the engine module "},
        LoadingCase{"WithoutAnEngineTable",
                    {{"empty", MODULE_NAME}},
                    {},
                    {},
                    "no module",
                    " holds no engine entry points"},
        LoadingCase{
            "AFolderUnderItsName", {}, {}, {}, "no module", " is a folder, not a file", true},
        LoadingCase{"CutShort",
                    {{"helper", L"velk-fake-helper.dll"}},
                    {},
                    {},
                    "no module",
                    "cannot load the engine module ",
                    false,
                    true}),
    [](const ::testing::TestParamInfo<LoadingCase>& info) { return std::string(info.param.name); });

}  // namespace
