// Web addresses handed to the user's default browser with ShellExecuteW. Only http and https go
// there: any other scheme (file:, a registered protocol of some installed program, a bare path)
// would let a page start programs or open files through the shell.

#include "platform/win32/windows_api.h"
// clang-format off
#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <string>

#include "platform/win32/wide_text.h"

namespace platform {
namespace {

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The address as the handler's command line can carry it: the handler's registered command puts
// it in quotes ("%1"), so a quote, a space or a control character in it would end that argument
// and start others of the address's choosing. Those bytes are percent-encoded, which is what a
// browser would make of them anyway; everything else, non-ASCII text included, is kept.
std::string SafeForCommandLine(const std::string& address) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string safe;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '"') {
      safe.push_back('%');
      safe.push_back(HEX[byte >> 4]);
      safe.push_back(HEX[byte & 0x0F]);
    } else {
      safe.push_back(c);
    }
  }
  return safe;
}

}  // namespace

bool ShellOpen(const std::string& address) {
  if (!StartsWithIgnoringCase(address, "http://") && !StartsWithIgnoringCase(address, "https://")) {
    std::fprintf(stderr, "velk-launcher: only http and https addresses are opened, not %s\n",
                 SafeForCommandLine(address).c_str());
    return false;
  }
  const std::string safe = SafeForCommandLine(address);
  std::wstring wide;
  if (!win32::Widen(safe, wide)) {
    std::fprintf(stderr, "velk-launcher: %s is not text an address can hold\n", safe.c_str());
    return false;
  }
  // Handlers may be COM objects; the calling thread may be any, with COM set up or not.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
  // Values above 32 mean success.
  const auto code = reinterpret_cast<INT_PTR>(result);
  if (code <= 32) {
    std::fprintf(stderr, "velk-launcher: no default handler opened %s (shell error %lld)\n",
                 safe.c_str(), static_cast<long long>(code));
    return false;
  }
  return true;
}

}  // namespace platform
