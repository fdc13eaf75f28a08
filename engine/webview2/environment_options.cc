/*
 * Holds the settings WebView2 reads when it makes an environment, and carries strings across the
 * COM boundary in both directions. The object keeps its own strings, and the string getters go
 * through one helper that gives the caller a separate CoTaskMemAlloc copy. TakeString is the
 * reverse: it copies a received string and frees the original.
 */
#include "engine/webview2/environment_options.h"

#include <cstring>
#include <utility>

namespace engine_webview2 {

namespace {

// An empty text is still handed out as an allocated empty string, so null in the result means that
// memory ran out.
HRESULT Hand(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = CopyForCaller(text);
  return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

LPWSTR CopyForCaller(const std::wstring& text) {
  // Counts the terminator too: "en" takes (2 + 1) * 2 = 6 bytes with Windows' two-byte wchar_t.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

std::wstring TakeString(LPWSTR text) {
  if (text == nullptr) return {};
  std::wstring copy(text);
  CoTaskMemFree(text);
  return copy;
}

EnvironmentOptions::EnvironmentOptions(std::wstring arguments, std::wstring language)
    : ComObject(IID_ICoreWebView2EnvironmentOptions),
      arguments(std::move(arguments)),
      language(std::move(language)),
      targetVersion(VELK_WEBVIEW2_TARGET_VERSION) {}

ComPtr<ICoreWebView2EnvironmentOptions> EnvironmentOptions::Make(std::wstring arguments,
                                                                 std::wstring language) {
  // The new object already counts one reference for its creator; Adopt takes that one over, where
  // the converting constructor would add a second that nobody releases.
  return ComPtr<ICoreWebView2EnvironmentOptions>::Adopt(
      new EnvironmentOptions(std::move(arguments), std::move(language)));
}

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
  return Hand(arguments, value);
}

HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  // A std::wstring cannot be assigned from a null pointer, so null becomes the empty text.
  arguments = value != nullptr ? value : L"";
  return S_OK;
}

HRESULT EnvironmentOptions::get_Language(LPWSTR* value) {
  return Hand(language, value);
}

HRESULT EnvironmentOptions::put_Language(LPCWSTR value) {
  language = value != nullptr ? value : L"";
  return S_OK;
}

HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return Hand(targetVersion, value);
}

HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
  targetVersion = value != nullptr ? value : L"";
  return S_OK;
}

HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  if (allow == nullptr) return E_POINTER;
  *allow = singleSignOn;
  return S_OK;
}

HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
  singleSignOn = allow;
  return S_OK;
}

}  // namespace engine_webview2
