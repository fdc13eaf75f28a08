#pragma once

// The options the binding hands WebView2 when it makes the environment: the browser process's
// extra command-line arguments and the language of its user interface and Accept-Language. An
// object of our own, since the SDK's helper for it needs WRL.

#include <string>

#include "engine/webview2/com_object.h"

namespace engine_webview2 {

class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  // Options with `arguments` and `language` (both may be empty: none), the runtime version the
  // SDK was made for as the oldest the environment accepts (as the SDK's own options do), and no
  // single sign-on.
  static ComPtr<ICoreWebView2EnvironmentOptions> Make(std::wstring arguments,
                                                      std::wstring language);

  // ICoreWebView2EnvironmentOptions. Each get_ hands out a copy the caller frees with
  // CoTaskMemFree; each put_ replaces the value (null clears it).
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

 private:
  EnvironmentOptions(std::wstring arguments, std::wstring language);

  std::wstring arguments;
  std::wstring language;
  std::wstring targetVersion;
  BOOL singleSignOn = FALSE;
};

// A copy of `text` in memory from CoTaskMemAlloc, as WebView2's string out-parameters take it;
// null when there is no memory.
LPWSTR CopyForCaller(const std::wstring& text);

// The text of a string WebView2 handed out, which this frees; empty for null.
std::wstring TakeString(LPWSTR text);

}  // namespace engine_webview2
