#include "client/client_popup_handler.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "client/popup_address.h"
#include "platform/platform.h"

ClientPopupHandler::ClientPopupHandler(CefRefPtr<CefBrowser> parentBrowser)
    : parentBrowser(std::move(parentBrowser)) {}

bool ClientPopupHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                        CefRefPtr<CefRequest> request, CefNavigationType, bool) {
  const std::string url = request != nullptr ? request->GetURL().ToString() : std::string();
  if (MayOpenOnDesktop(url)) {
    // A handler that refuses the address reports it on standard error itself; the popup goes
    // away all the same, so the user sees nothing happen.
    platform::ShellOpen(url);
  } else {
    // Only the scheme is named: the rest of the address may carry a page's private data.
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
  if (browser != nullptr) browser->CloseBrowser();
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
