#include "client/client_popup_handler.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "client/popup_address.h"
#include "engine/cef_runnable_method.h"
#include "engine/engine.h"
#include "platform/platform.h"

namespace {

// Names the address's scheme on standard error as the reason nothing reached the desktop. Only
// the scheme is named: the rest of the address may carry a page's private data.
void ReportNotHandedOn(const std::string& url) {
  const std::optional<std::string> scheme = ParseScheme(url);
  if (scheme) {
    std::fprintf(stderr,
                 "velk-launcher: not opening a popup's \"%s:\" address; only http and https "
                 "addresses are handed to the desktop\n",
                 scheme->c_str());
  } else {
    std::fprintf(stderr,
                 "velk-launcher: not opening a popup's address, which has no scheme; only http "
                 "and https addresses are handed to the desktop\n");
  }
}

}  // namespace

ClientPopupHandler::ClientPopupHandler(CefRefPtr<CefBrowser> parentBrowser, std::string url,
                                       std::shared_ptr<PopupFloodGuard> floodGuard)
    : parentBrowser(std::move(parentBrowser)),
      url(std::move(url)),
      floodGuard(std::move(floodGuard)) {}

void ClientPopupHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  if (browser == nullptr) return;
  if (!MayOpenOnDesktop(url) && !IsBlankAddress(url)) {
    // The engine may refuse such an address or run it inside the blank popup, and then no
    // navigation ever comes to close it.
    if (!closeRequested.load()) ReportNotHandedOn(url);
    Close(browser);
    return;
  }
  const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(POPUP_NAVIGATION_GRACE);
  CefPostDelayedTask(TID_UI, new CefRunnableMethod(this, &ClientPopupHandler::Close, browser),
                     delay.count());
}

void ClientPopupHandler::Close(CefRefPtr<CefBrowser> browser) {
  if (closeRequested.exchange(true)) return;
  browser->CloseBrowser();
}

bool ClientPopupHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                        CefRefPtr<CefRequest> request, CefNavigationType, bool) {
  const std::string target = request != nullptr ? request->GetURL().ToString() : std::string();
  if (!MayOpenOnDesktop(target)) {
    ReportNotHandedOn(target);
  } else {
    switch (floodGuard->Judge(std::chrono::steady_clock::now())) {
      case PopupFloodGuard::Verdict::HandOff:
        // A handler that refuses the address reports it on standard error itself; the popup
        // goes away all the same, so the user sees nothing happen.
        platform::ShellOpen(target);
        break;
      case PopupFloodGuard::Verdict::RefuseFirstOfFlood:
        std::fprintf(stderr,
                     "velk-launcher: more than %zu popups in %lld s; closing popups without "
                     "handing them to the desktop until none comes for %lld s\n",
                     POPUP_HAND_OFF_LIMIT, static_cast<long long>(POPUP_HAND_OFF_WINDOW.count()),
                     static_cast<long long>(POPUP_HAND_OFF_WINDOW.count()));
        break;
      case PopupFloodGuard::Verdict::Refuse:
        break;
    }
  }
  // Every call asks for the close again, as the engine may ask about a popup twice before it
  // has closed.
  if (browser != nullptr) browser->CloseBrowser();
  closeRequested = true;
  parentBrowser = nullptr;
  return true;
}

bool ClientPopupHandler::OnBeforePopup(CefRefPtr<CefBrowser>, const CefPopupFeatures&,
                                       CefWindowInfo&, const CefString&, CefRefPtr<CefClient>&,
                                       CefBrowserSettings&) {
  // The address is not named: it may carry a page's private data.
  std::fprintf(stderr,
               "velk-launcher: not opening a window that a popup asked for; popups are never "
               "shown\n");
  return true;
}
