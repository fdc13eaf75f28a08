#pragma once

// WebView2's interfaces as the binding sees them: the Windows API first, the way every
// Windows-bound file beside platform.h takes it, then the SDK's header (a system header of the
// build, see cmake/webview2_sdk.cmake).

#include "platform/win32/windows_api.h"

// clang-format off
#include <objbase.h>
#include <WebView2.h>
// clang-format on

namespace engine_webview2 {

// The two functions of WebView2Loader.dll the binding calls, with the SDK's signatures.
using CreateEnvironmentFunction = HRESULT(WINAPI*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using BrowserVersionFunction = HRESULT(WINAPI*)(PCWSTR browserExecutableFolder,
                                                LPWSTR* versionInfo);

// Where the binding's environment comes from: the loader's functions, or a test's doubles.
struct RuntimeEntryPoints {
  CreateEnvironmentFunction createEnvironment = nullptr;
  BrowserVersionFunction browserVersion = nullptr;
};

}  // namespace engine_webview2
