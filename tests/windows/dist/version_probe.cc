// Prints the version information of the PE file named by its one argument, for the tests of what
// a publisher ships: one UTF-8 line each, "fixed <file version's four numbers>
// <product version's four numbers>", then "<name> <value>" for each string the tests read, from
// the file's first translation. Exits 1 when the file carries no version information.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void PrintLine(const std::wstring& text) {
  std::string line(text.size() * 4 + 1, '\0');
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), line.data(),
                            static_cast<int>(line.size()), nullptr, nullptr);
  line.resize(size > 0 ? size : 0);
  std::printf("%s\n", line.c_str());
}

std::wstring Quad(DWORD high, DWORD low) {
  return std::to_wstring(HIWORD(high)) + L"." + std::to_wstring(LOWORD(high)) + L"." +
         std::to_wstring(HIWORD(low)) + L"." + std::to_wstring(LOWORD(low));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: version_probe FILE\n");
    return 2;
  }
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(argv[1], &ignored);
  if (size == 0) return 1;
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(argv[1], 0, size, data.data())) return 1;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr) {
    return 1;
  }
  PrintLine(L"fixed " + Quad(fixed->dwFileVersionMS, fixed->dwFileVersionLS) + L" " +
            Quad(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof *translation) {
    return 1;
  }
  wchar_t block[32];
  std::swprintf(block, 32, L"\\StringFileInfo\\%04x%04x\\", translation->language,
                translation->codePage);
  for (const wchar_t* name :
       {L"ProductName", L"ProductVersion", L"FileVersion", L"CompanyName", L"FileDescription"}) {
    wchar_t* value = nullptr;
    if (::VerQueryValueW(data.data(), (std::wstring(block) + name).c_str(),
                         reinterpret_cast<void**>(&value), &length) &&
        value != nullptr) {
      PrintLine(std::wstring(name) + L" " + value);
    }
  }
  return 0;
}
