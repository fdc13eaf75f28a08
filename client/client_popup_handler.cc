#include "client/client_popup_handler.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "client/popup_address.h"
#include "platform/platform.h"

namespace {

std::atomic<int> g_livePopupClients{0};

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

ClientPopupHandler::ClientPopupHandler(CefRefPtr<CefBrowser> parentBrowser, Origin origin,
                                       std::shared_ptr<PopupFloodGuard> floodGuard,
                                       std::shared_ptr<PopupWaitingList> waiting)
    : parentBrowser(std::move(parentBrowser)),
      origin(std::move(origin)),
      floodGuard(std::move(floodGuard)),
      waiting(std::move(waiting)) {
  ++g_livePopupClients;
}

ClientPopupHandler::~ClientPopupHandler() {
  --g_livePopupClients;
}

int ClientPopupHandler::LiveCount() {
  return g_livePopupClients.load();
}

void ClientPopupHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  if (browser == nullptr || closeRequested.load()) return;
  if (!MayOpenOnDesktop(origin.url) && !IsBlankAddress(origin.url)) {
    // The engine may refuse such an address or run it inside the blank popup, and then no
    // navigation ever comes to close it.
    ReportNotHandedOn(origin.url);
    closeRequested = true;
    browser->CloseBrowser();
    return;
  }
  bool firstOfBurst = false;
  CefRefPtr<CefBrowser> oldest = waiting->Enter(this, browser, firstOfBurst);
  if (oldest == nullptr) return;
  if (firstOfBurst) {
    std::fprintf(stderr,
                 "velk-launcher: more than %zu popups wait for their pages; closing the oldest "
                 "ones\n",
                 POPUP_WAITING_LIMIT);
  }
  oldest->CloseBrowser();
}

void ClientPopupHandler::OnBeforeClose(CefRefPtr<CefBrowser>) {
  closeRequested = true;
  waiting->Leave(this);
  parentBrowser = nullptr;
}

void ClientPopupHandler::Close(CefRefPtr<CefBrowser> browser) {
  closeRequested = true;
  waiting->Leave(this);
  if (browser != nullptr) browser->CloseBrowser();
}

void ClientPopupHandler::HandOff(const std::string& target) {
  // The popup that the player's own action opened is theirs: it neither counts against the flood
  // guard nor waits for it.
  if (origin.playerOpened) {
    platform::ShellOpen(target);
    return;
  }
  switch (floodGuard->Judge(std::chrono::steady_clock::now())) {
    case PopupFloodGuard::Verdict::HandOff:
      // A handler that refuses the address reports it on standard error itself; the popup goes
      // away all the same, so the user sees nothing happen.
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

bool ClientPopupHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                        CefRefPtr<CefRequest> request, CefNavigationType, bool) {
  const std::string target = request != nullptr ? request->GetURL().ToString() : std::string();
  // The engine loads a blank page into a popup opened on none, and its opener may do so again;
  // the popup then still waits for the address it is to be sent to.
  if (IsBlankAddress(target) && !closeRequested.load()) return false;
  if (!closeRequested.exchange(true)) {
    if (MayOpenOnDesktop(target)) {
      HandOff(target);
    } else {
      ReportNotHandedOn(target);
    }
  }
  // Every call asks for the close again, as the engine may ask about a popup twice before it
  // has closed; only the first hands anything on.
  Close(browser);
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
