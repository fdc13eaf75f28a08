#pragma once

// A Windows program that a test starts and waits for, with its standard error in a file, and
// the small helpers the Win32 backend's tests share: UTF-8 and UTF-16, whole files, paths of the
// build's programs, and waiting for a file to appear.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace windows_test {

std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

// Waits until the file exists, at most `limit`; its text, or nothing.
std::optional<std::string> WaitForFile(const std::filesystem::path& path,
                                       std::chrono::milliseconds limit);

// A program of the build, named by its path on the Linux side (CMake's), in Wine's drive Z:.
std::wstring BuildProgram(const char* unixPath);

// Splits text made of pieces that each end with a zero byte.
std::vector<std::string> SplitAtZeros(const std::string& text);

// Sets or, with nullptr, removes a variable of this process's environment, which the programs
// it starts inherit.
void SetVariable(const wchar_t* name, const std::wstring* value);

class ChildProcess {
 public:
  // Starts `program` with `arguments` (quoted here by the same rules as the launcher's), its
  // standard error going to `errorFile` (created) and its input and output to nothing.
  ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
               const std::filesystem::path& errorFile);
  // Ends a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  // Its exit code once it ended within `limit`; nothing while it still runs.
  std::optional<DWORD> Wait(std::chrono::milliseconds limit);

 private:
  HANDLE process_ = nullptr;
};

}  // namespace windows_test
