// The launcher's executable's side of the WebView2 module on Windows: StartLoadingEngine loads
// it, and the entry points (engine_entry_points.cc) reach the table it exports through here.

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/engine_module.h"
// After the engine's headers, which see platform.h's names that windows.h makes macros.
#include "platform/win32/windows_api.h"

namespace engine_webview2 {
namespace {

using engine_module::ENGINE_ENTRY_POINTS_SYMBOL;
using engine_module::EngineEntryPoints;

// Set when LoadModule has returned, whatever its outcome.
std::atomic<bool> g_loadingEnded{false};

// The loading thread, joined by the first caller that needs the module, or at exit when nobody
// did (a launcher whose window could not be made, or that the player closed first). A loading
// given up on, or still running at exit, is detached instead: a module's initialisation may
// hang, and the player's close must still end the process, which ends the loading with it.
struct ModuleLoading {
  std::mutex mutex;
  std::thread thread;
  bool started = false;
  bool abandoned = false;
  ~ModuleLoading() {
    if (!thread.joinable()) return;
    if (g_loadingEnded.load()) {
      thread.join();
    } else {
      thread.detach();
    }
  }
};
ModuleLoading g_loading;

// Set once the module is loaded and its table found; never reset, as the module stays loaded.
std::atomic<const EngineEntryPoints*> g_entryPoints{nullptr};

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

void LoadModuleOnce() {
  const std::wstring folder = ExecutableFolder();
  if (folder.empty()) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the executable's folder is unknown, so the engine "
                 "module cannot be found; the launcher runs without its browser\n");
    return;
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
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    std::fprintf(stderr,
                 "velk-launcher: engine: the engine module %s is a folder, not a file; the "
                 "launcher runs without its browser\n",
                 Narrow(path).c_str());
    return;
  }
  // The engine is never shut down, so the module stays loaded.
  HMODULE module = ::LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: engine: cannot load the engine module %s (%s); the launcher runs "
                 "without its browser\n",
                 Narrow(path).c_str(), DescribeError(::GetLastError()).c_str());
    return;
  }
  // The table is data the module exports; GetProcAddress gives the address of any export.
  const FARPROC symbol = ::GetProcAddress(module, ENGINE_ENTRY_POINTS_SYMBOL);
  if (symbol == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: engine: %s holds no engine entry points; the launcher runs "
                 "without its browser\n",
                 Narrow(path).c_str());
    return;
  }
  g_entryPoints.store(reinterpret_cast<const EngineEntryPoints*>(symbol));
}

void LoadModule() {
  LoadModuleOnce();
  g_loadingEnded.store(true);
}

// The module's table once loading has ended, loading it here if nobody started it; null when
// it could not be loaded.
const EngineEntryPoints* WaitForModule() {
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (g_loading.abandoned) return nullptr;
  if (!g_loading.started) {
    g_loading.started = true;
    LoadModule();
  } else if (g_loading.thread.joinable()) {
    g_loading.thread.join();
  }
  return g_entryPoints.load();
}

}  // namespace
}  // namespace engine_webview2

// The module loads on a thread of its own. It is taken only from the executable's own folder, by
// absolute path; a module that cannot be loaded is reported with one line on standard error, and
// CefInitialize then returns false.
void StartLoadingEngine() {
  using engine_webview2::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (g_loading.started) return;
  g_loading.started = true;
  g_loading.thread = std::thread(engine_webview2::LoadModule);
}

bool IsEngineLoadingOver() {
  using engine_webview2::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  return !g_loading.started || g_loading.abandoned || engine_webview2::g_loadingEnded.load();
}

void AbandonEngineLoading() {
  using engine_webview2::g_loading;
  std::lock_guard<std::mutex> lock(g_loading.mutex);
  if (!g_loading.started || g_loading.abandoned || engine_webview2::g_loadingEnded.load()) return;
  g_loading.abandoned = true;
  if (g_loading.thread.joinable()) g_loading.thread.detach();
  std::fputs(
      "velk-launcher: engine: the engine module has not finished loading; the launcher runs "
      "without its browser\n",
      stderr);
}

const engine_module::EngineEntryPoints* engine_module::WaitForEntryPoints() {
  return engine_webview2::WaitForModule();
}

const engine_module::EngineEntryPoints* engine_module::LoadedEntryPoints() {
  return engine_webview2::g_entryPoints.load();
}
