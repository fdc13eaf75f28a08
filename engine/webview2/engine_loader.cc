// The launcher's executable's side of the WebView2 module on Windows: how the module is found and
// loaded (engine/module_loading.cc runs it on its loading thread).

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/engine_module.h"
// After the engine's headers, which see platform.h's names that windows.h makes macros.
#include "platform/win32/windows_api.h"

namespace engine_webview2 {
namespace {

using engine_module::ENGINE_ENTRY_POINTS_SYMBOL;
using engine_module::EngineEntryPoints;

// UTF-16 text of the Windows API as UTF-8 for a diagnostic line; characters that do not convert
// become "?", so the line is written whatever the path holds.
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "?";
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                        nullptr, nullptr);
  return narrow;
}

// The system's own words for a Windows error code, without the line break that ends them, with
// the code itself after them.
std::string DescribeError(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  const std::string code = "error " + std::to_string(error);
  return text.empty() ? code : Narrow(text) + ", " + code;
}

// The folder of the running executable, without a trailing backslash, as the Windows API gives
// it (UTF-16, no length limit but the system's); empty when it cannot be had.
std::wstring ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    // Cut short: the buffer was too small.
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

const EngineEntryPoints* LoadModuleOnce() {
  const std::wstring folder = ExecutableFolder();
  if (folder.empty()) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the executable's folder is unknown, so the engine "
                 "module cannot be found; the launcher runs without its browser\n");
    return nullptr;
  }
  // An absolute path, and a search limited to the module's own folder (where its engine's loader,
  // WebView2Loader.dll, lies) and the system folder: neither the working folder nor PATH can put
  // a library of somebody else's into the launcher.
  const std::wstring path = folder + L"\\" + VELK_ENGINE_MODULE_FILE;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr,
                 "velk-launcher: engine: no engine module at %s (%s); the launcher runs without "
                 "its browser\n",
                 Narrow(path).c_str(), DescribeError(::GetLastError()).c_str());
    return nullptr;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the engine module %s is a folder, not a file; the "
                 "launcher runs without its browser\n",
                 Narrow(path).c_str());
    return nullptr;
  }
  // The engine is never shut down, so the module stays loaded.
  HMODULE module = ::LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: engine: cannot load the engine module %s (%s); the launcher runs "
                 "without its browser\n",
                 Narrow(path).c_str(), DescribeError(::GetLastError()).c_str());
    return nullptr;
  }
  // The table is data the module exports; GetProcAddress gives the address of any export.
  const FARPROC symbol = ::GetProcAddress(module, ENGINE_ENTRY_POINTS_SYMBOL);
  if (symbol == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: engine: %s holds no engine entry points; the launcher runs "
                 "without its browser\n",
                 Narrow(path).c_str());
    return nullptr;
  }
  return reinterpret_cast<const EngineEntryPoints*>(symbol);
}

}  // namespace
}  // namespace engine_webview2

const engine_module::EngineEntryPoints* engine_module::LoadBindingModule() {
  return engine_webview2::LoadModuleOnce();
}
