// Says what Windows knows of the top-level window titled by its one argument, for the GUI tests
// under Wine, which ask through the same Wine server as the launcher: one UTF-8 line each,
// "visible 0|1", "iconic 0|1", "foreground 0|1", "owner <the owner's title>", then
// "text <the window's text>" and "child <text>" for each of its child windows. Exits 1 when
// there is no such window.

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

void PrintLine(const std::wstring& label, const std::wstring& text) {
  const std::wstring whole = label + L" " + text;
  std::string line(whole.size() * 4 + 1, '\0');
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, whole.c_str(), static_cast<int>(whole.size()), line.data(),
                            static_cast<int>(line.size()), nullptr, nullptr);
  line.resize(size > 0 ? size : 0);
  std::printf("%s\n", line.c_str());
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  PrintLine(L"child", TextOf(child));
  return TRUE;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr || count != 2) {
    std::fputs("usage: window_probe TITLE\n", stderr);
    return 2;
  }
  HWND window = ::FindWindowW(nullptr, argv[1]);
  if (window == nullptr) return 1;
  PrintLine(L"visible", ::IsWindowVisible(window) ? L"1" : L"0");
  PrintLine(L"iconic", ::IsIconic(window) ? L"1" : L"0");
  PrintLine(L"foreground", ::GetForegroundWindow() == window ? L"1" : L"0");
  HWND owner = ::GetWindow(window, GW_OWNER);
  PrintLine(L"owner", owner != nullptr ? TextOf(owner) : L"");
  PrintLine(L"text", TextOf(window));
  ::EnumChildWindows(window, &PrintChild, 0);
  return 0;
}
