/*
 * Converts text, polls for files and runs a child process under a handle owned by one object. A
 * program and its arguments are quoted as UTF-8, widened into one command line and started with
 * three inheritable standard handles. The process handle then carries all later state: it stays
 * null if the start failed, waiting reads it without closing it, and the destructor closes it.
 */
#include "tests/windows/child_process.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/command_line_quoting.h"

namespace windows_test {

std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // Both calls take an explicit size, so zero bytes inside the text survive and no terminator is
  // counted. Empty text makes the first call return 0, which gives an empty string.
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

std::optional<std::string> ReadFileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFileText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::optional<std::string> WaitForFile(const std::filesystem::path& path,
                                       std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing; it counts as not there yet.
    // Looking before checking the deadline means even a zero limit gets one look.
    if (std::filesystem::exists(path, error)) return ReadFileText(path);
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::wstring BuildProgram(const char* unixPath) {
  // For example, "/build/probe" becomes "Z:\build\probe".
  std::wstring path = L"Z:" + Wide(unixPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::vector<std::string> SplitAtZeros(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // "a\0\0b" gives "a", "" and "b": empty pieces are kept, a last piece needs no zero, and a
  // closing zero adds no empty piece.
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

void SetVariable(const wchar_t* name, const std::wstring* value) {
  SetEnvironmentVariableW(name, value != nullptr ? value->c_str() : nullptr);
}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                           const std::filesystem::path& errorFile) {
  std::vector<std::string> argv = {Utf8(program)};
  for (const std::wstring& argument : arguments) argv.push_back(Utf8(argument));
  // Not const, because CreateProcessW may write into the command line buffer it is given.
  std::wstring line = Wide(platform::core::QuoteCommandLine(argv).value());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE error =
      CreateFileW(errorFile.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE nothing =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = nothing;
  startup.hStdError = error;
  PROCESS_INFORMATION information{};
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &information)) {
    CloseHandle(information.hThread);
    process_ = information.hProcess;
  }
  // The child holds its own inherited copies, so these are closed whether or not it started.
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
}

ChildProcess::~ChildProcess() {
  if (process_ == nullptr) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    // Termination is asynchronous, so this gives the process up to five seconds to be really gone.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

std::optional<DWORD> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (process_ == nullptr) return std::nullopt;
  // A timeout leaves the handle open, so a caller may wait again.
  if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace windows_test
