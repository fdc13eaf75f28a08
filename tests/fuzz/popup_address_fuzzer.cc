// Fuzzes the filter that decides which popup addresses reach the desktop. The input is the
// address a page asks a popup to open. It is judged by the address functions and then goes the
// whole way a popup goes: the browser client sets the popup up, and the popup client's first
// navigation decision hands the address to the fake desktop or not. Only an address whose
// scheme is http or https, in any letter case and with nothing before it, may reach the
// desktop; the popup is hidden from the start, closed at its navigation, and lets go of the main
// browser by its close. A popup whose address is neither a web address nor blank is closed as
// soon as it exists; a blank one loads its blank page and waits for its opener.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "client/client_handler.h"
#include "client/popup_address.h"
#include "engine/cef_popup_features.h"
#include "engine/cef_window_info.h"
#include "platform/fake/fake_platform.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `url` begins with `prefix` (lower case) in any letter case.
bool StartsWithAnyCase(const std::string& url, const std::string& prefix) {
  if (url.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(url[i]) != prefix[i]) return false;
  }
  return true;
}

// True for the addresses that may reach the desktop: "http:" or "https:" in any letter case,
// right at the start.
bool IsWebAddress(const std::string& url) {
  return StartsWithAnyCase(url, "http:") || StartsWithAnyCase(url, "https:");
}

// The scheme by the address grammar: a letter, then letters, digits, "+", "-" or ".", then ":".
std::optional<std::string> ExpectedScheme(const std::string& url) {
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (url.empty() || !isLetter(url[0])) return std::nullopt;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') {
      std::string scheme;
      for (std::size_t k = 0; k < i; ++k) scheme += Lower(url[k]);
      return scheme;
    }
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') break;
  }
  return std::nullopt;
}

void CheckAddressFunctions(const std::string& url) {
  const bool web = IsWebAddress(url);
  FUZZ_CHECK(MayOpenOnDesktop(url) == web,
             std::string(web ? "a web address was refused: " : "a non-web address passed: ") +
                 fuzz::Quoted(url));
  FUZZ_CHECK(ParseScheme(url) == ExpectedScheme(url),
             "the scheme of " + fuzz::Quoted(url) + " is misread");
  FUZZ_CHECK(IsBlankAddress(url) ==
                 (url.empty() || (url.size() == 11 && StartsWithAnyCase(url, "about:blank"))),
             "the blank address is misread in " + fuzz::Quoted(url));
}

// Opens a popup for `url` from the main browser the way the engine would and lets it make its
// first navigation decision.
void CheckPopup(const std::string& url) {
  using namespace platform;
  fake::Reset();
  fake_engine::Reset();
  CefRefPtr<ClientHandler> handler = new ClientHandler();
  handler->SetHostWindow(7001);
  CefRefPtr<fake_engine::FakeBrowser> mainBrowser = new fake_engine::FakeBrowser(7002);
  handler->OnAfterCreated(mainBrowser.get());

  // The address arrives as engine text, so malformed UTF-8 is already replaced by then.
  const CefString engineUrl(url);
  const std::string address = engineUrl.ToString();
  CefWindowInfo windowInfo;
  windowInfo.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  FUZZ_CHECK(!handler->OnBeforePopup(mainBrowser.get(), CefPopupFeatures(), windowInfo, engineUrl,
                                     client, settings),
             "the popup was refused instead of being created");
  FUZZ_CHECK(client != nullptr, "the popup has no client of the launcher's");
  FUZZ_CHECK(windowInfo.style == (WS_POPUP | WS_CAPTION), "the popup is not created hidden");

  CefRefPtr<fake_engine::FakeBrowser> popup = new fake_engine::FakeBrowser(7003, true);
  CefRefPtr<CefLifeSpanHandler> life = client->GetLifeSpanHandler();
  FUZZ_CHECK(life != nullptr, "the popup's life is not watched");
  life->OnAfterCreated(popup.get());
  const bool closedAtOnce = !IsWebAddress(address) && !IsBlankAddress(address);
  FUZZ_CHECK(popup->closeBrowserCalls == (closedAtOnce ? 1 : 0),
             std::string(closedAtOnce ? "a popup that is never handed on was left open: "
                                      : "a popup was closed before its navigation: ") +
                 fuzz::Quoted(address));
  CefRefPtr<CefRequestHandler> requests = client->GetRequestHandler();
  FUZZ_CHECK(requests != nullptr, "the popup's navigations are not watched");
  // The engine's own load of a blank page goes ahead, and the popup waits for its opener.
  const bool blank = IsBlankAddress(address);
  FUZZ_CHECK(requests->OnBeforeBrowse(popup.get(), nullptr, new fake_engine::FakeRequest(address),
                                      CefNavigationType::LinkClicked, false) == !blank,
             std::string(blank ? "a blank popup's own page was refused: "
                               : "the popup's navigation was not cancelled: ") +
                 fuzz::Quoted(address));
  const std::vector<std::string> opened = fake::OpenedAddresses();
  if (IsWebAddress(address)) {
    FUZZ_CHECK(opened.size() == 1 && opened[0] == address,
               "a web address did not reach the desktop as it was: " + fuzz::Quoted(address));
  } else {
    FUZZ_CHECK(opened.empty(), "a non-web address reached the desktop: " + fuzz::Quoted(address));
  }
  FUZZ_CHECK(fake::StartedPrograms().empty(), "a popup started a program");
  FUZZ_CHECK(popup->closeBrowserCalls == (closedAtOnce ? 2
                                          : blank      ? 0
                                                       : 1),
             "the popup was not closed once at its creation and once at its navigation, or a "
             "blank one was closed before its opener sent it anywhere");
  FUZZ_CHECK(handler->WaitingPopupCount() == (blank ? 1u : 0u),
             "the popups waiting for their opener are miscounted");
  // The opener closes a blank popup itself.
  life->OnBeforeClose(popup.get());
  FUZZ_CHECK(handler->WaitingPopupCount() == 0, "a closed popup still waits");
  // This function and the browser client hold the main browser; the popup must not.
  FUZZ_CHECK(mainBrowser->GetRefCt() == 2, "the popup still holds the main browser");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  CheckAddressFunctions(url);
  CheckPopup(url);
  return 0;
}
