// A Windows program that records how it was started and ends: the GUI tests run it as the game
// client and as the desktop's handler of web addresses, and read back what it was given.
//
//   VELK_RECORD_ARGV   a file that receives the arguments as the C runtime parsed them (argv[0]
//                      included), each as UTF-8 followed by one zero byte.
//   VELK_RECORD_START  a file that receives "name=value" lines: show (the show command the
//                      starter asked for, -1 when it asked for none), directory (the working
//                      folder), stderr (what standard error is: none, disk, pipe, char or other)
//                      and the process id.
//   VELK_RECORD_STDERR a line the program writes to its standard error.
//
// A file's name may be a Windows path or an absolute Unix one (/tmp/...), which Wine's drive Z:
// reaches. Each file appears whole: it is written beside its name and then renamed.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  if (length == 0 || length >= 32768) return {};
  return std::wstring(buffer, length);
}

// Writes `content` to the file the variable names, whole or not at all.
void Record(const wchar_t* variable, const std::string& content) {
  std::wstring path = Variable(variable);
  if (path.empty()) return;
  if (path[0] == L'/') path = L"Z:" + path;
  const std::wstring part = path + L".part";
  const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "argv-recorder: cannot write %s\n", Utf8(part).c_str());
    return;
  }
  DWORD written = 0;
  const bool whole =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size();
  CloseHandle(file);
  if (!whole || !MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    std::fprintf(stderr, "argv-recorder: cannot write %s\n", Utf8(path).c_str());
  }
}

const char* StandardErrorKind() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return "none";
  switch (GetFileType(error)) {
    case FILE_TYPE_DISK:
      return "disk";
    case FILE_TYPE_PIPE:
      return "pipe";
    case FILE_TYPE_CHAR:
      return "char";
    default:
      return "other";
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::string arguments;
  for (int i = 0; i < argc; ++i) {
    arguments += Utf8(argv[i]);
    arguments.push_back('\0');
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  wchar_t directory[MAX_PATH * 4];
  const DWORD directoryLength = GetCurrentDirectoryW(MAX_PATH * 4, directory);
  std::string start = "show=" +
                      std::to_string((startup.dwFlags & STARTF_USESHOWWINDOW) != 0
                                         ? static_cast<int>(startup.wShowWindow)
                                         : -1) +
                      "\n";
  start += "directory=" + Utf8(std::wstring(directory, directoryLength)) + "\n";
  start += std::string("stderr=") + StandardErrorKind() + "\n";
  start += "process=" + std::to_string(GetCurrentProcessId()) + "\n";

  const std::wstring line = Variable(L"VELK_RECORD_STDERR");
  if (!line.empty()) {
    const std::string bytes = Utf8(line) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
  }
  // The start's record comes first: a test that waits for the arguments has both.
  Record(L"VELK_RECORD_START", start);
  Record(L"VELK_RECORD_ARGV", arguments);
  return 0;
}
