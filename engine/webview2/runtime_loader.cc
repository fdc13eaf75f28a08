/*
 * Finds WebView2Loader.dll beside the module this code is linked into and looks up the two
 * functions the engine starts WebView2 with. LoadRuntime does this once and then repeats the
 * stored answer, which holds either both functions or a problem text. The UTF-8 and UTF-16
 * conversions serve the paths and messages here as well as other callers.
 */
#include "engine/webview2/runtime_loader.h"

#include <vector>

namespace engine_webview2 {

namespace {

constexpr const wchar_t* LOADER_FILE = L"WebView2Loader.dll";

LoadedRuntime Load() {
  const std::wstring folder = OwnModuleFolder();
  if (folder.empty()) return {{}, "the binding's own folder is not known"};
  const std::wstring path = folder + L"\\" + LOADER_FILE;
  // An absolute path, with the loader's own dependencies looked for in its folder first.
  HMODULE loader = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (loader == nullptr) {
    return {{},
            "cannot load " + Narrow(path) + " (error " + std::to_string(::GetLastError()) + ")"};
  }
  RuntimeEntryPoints entryPoints;
  // The step through void* turns one function pointer type into another without a compiler warning
  // about mismatched signatures.
  entryPoints.createEnvironment =
      reinterpret_cast<CreateEnvironmentFunction>(reinterpret_cast<void*>(
          ::GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  entryPoints.browserVersion = reinterpret_cast<BrowserVersionFunction>(reinterpret_cast<void*>(
      ::GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
  // Both functions or neither: the library is let go here, so no pointer into it may be returned.
  if (entryPoints.createEnvironment == nullptr || entryPoints.browserVersion == nullptr) {
    ::FreeLibrary(loader);
    return {{}, Narrow(path) + " lacks the WebView2 loader's functions"};
  }
  return {entryPoints, ""};
}

}  // namespace

// The static is initialised by the first call, even when several threads arrive together. A
// failure is kept too, so a later call does not try again.
LoadedRuntime LoadRuntime() {
  static const LoadedRuntime runtime = Load();
  return runtime;
}

std::wstring OwnModuleFolder() {
  HMODULE self = nullptr;
  // Looks the module up by an address inside it, since a null handle would give the executable's
  // path instead. The reference count stays as it was, so there is nothing to free.
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&OwnModuleFolder), &self)) {
    return {};
  }
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut short. The buffer then doubles from
    // 260 up to 33280 characters, the first size past the limit below, before the search gives up.
    if (length < path.size()) {
      std::wstring file(path.data(), length);
      const std::size_t separator = file.find_last_of(L"\\/");
      return separator == std::wstring::npos ? std::wstring() : file.substr(0, separator);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // The length was asked for with an explicit size, so it counts no terminator and the string
  // holds exactly the converted text.
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

}  // namespace engine_webview2
