#pragma once

// WebView2Loader.dll, which finds the WebView2 Runtime on the machine and starts its browser
// process. MinGW-w64 cannot link the SDK's static loader, so the binding loads the DLL at run
// time, only from the folder of the binding's own module (never the library search path or the
// working folder), and takes the two functions it calls.

#include <string>

#include "engine/webview2/webview2_api.h"

namespace engine_webview2 {

struct LoadedRuntime {
  RuntimeEntryPoints entryPoints;
  // Why the loader could not be used; empty when it was loaded.
  std::string problem;
};

// Loads WebView2Loader.dll beside the module that holds this code, once; later calls answer the
// same. Main thread.
LoadedRuntime LoadRuntime();

// The folder of the module (DLL or executable) that holds this code, without a trailing
// separator; empty when Windows cannot say.
std::wstring OwnModuleFolder();

// A wide string of UTF-8 `text`, and back.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace engine_webview2
