/*
 * Turns what a WebView2 view reports into questions for the browser's client. A navigation's start
 * is read into a plain NavigationStart, which can then be put to the client's OnBeforeBrowse as
 * snapshots of a frame and a request. Dialogs and downloads take another path: handlers registered
 * on the view look the client up afresh at each event, then pass it on with the event's arguments.
 */
#include "engine/webview2/webview2_view_events.h"

#include <utility>

#include "engine/cef_frame.h"
#include "engine/cef_request.h"
#include "engine/event_objects.h"
#include "engine/webview2/com_object.h"
#include "engine/webview2/environment_options.h"
#include "engine/webview2/runtime_loader.h"
#include "engine/webview2/webview2_downloads.h"

namespace engine_webview2 {

NavigationStart ReadNavigationStart(ICoreWebView2NavigationStartingEventArgs* args) {
  NavigationStart start;
  LPWSTR uri = nullptr;
  args->get_Uri(&uri);
  start.url = Narrow(TakeString(uri));
  // The getter's result is not checked, so the preset FALSE is what remains when it fails.
  BOOL userInitiated = FALSE;
  args->get_IsUserInitiated(&userInitiated);
  start.userInitiated = userInitiated != FALSE;
  BOOL redirected = FALSE;
  args->get_IsRedirected(&redirected);
  start.redirected = redirected != FALSE;
  // A redirect raises the event again under the same id, so the id alone does not tell a first
  // start from a redirected one.
  UINT64 navigationId = 0;
  args->get_NavigationId(&navigationId);
  start.id = navigationId;
  return start;
}

bool AskBeforeBrowse(CefClient& client, CefBrowser* browser, const NavigationStart& start,
                     bool mainFrame) {
  CefRefPtr<CefRequestHandler> requests = client.GetRequestHandler();
  if (!requests) return false;
  // Both snapshots carry the same address. A clicked link that was not redirected arrives as
  // LinkClicked and false.
  return requests->OnBeforeBrowse(
      browser, new engine_events::FrameSnapshot(start.url, mainFrame),
      new engine_events::RequestSnapshot(start.url),
      start.userInitiated ? CefNavigationType::LinkClicked : CefNavigationType::Other,
      start.redirected);
}

bool AddDialogAndDownloadHandlers(ICoreWebView2* view, CefRefPtr<CefBrowser> browser,
                                  ScriptDialogs* dialogs, HWND owner,
                                  std::function<CefRefPtr<CefClient>()> client) {
  // Both registrations write to this one token and it is not kept, so neither handler can be
  // removed by it later.
  EventRegistrationToken token{};
  view->add_ScriptDialogOpening(
      MakeHandler<ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2*,
                  ICoreWebView2ScriptDialogOpeningEventArgs*>(
          IID_ICoreWebView2ScriptDialogOpeningEventHandler,
          [browser, dialogs, owner, client](ICoreWebView2*,
                                            ICoreWebView2ScriptDialogOpeningEventArgs* args) {
            CefRefPtr<CefClient> current = client();
            // Not accepted: WebView2 answers the dialog as cancelled.
            if (!current) return S_OK;
            return dialogs->Open(args, browser, current, owner);
          })
          .get(),
      &token);
  // Downloads come with the fourth version of the view, which every runtime as new as the SDK
  // has.
  auto fourth = ComPtr<ICoreWebView2>(view).As<ICoreWebView2_4>(IID_ICoreWebView2_4);
  // The dialog handler registered above stays in place even when this returns false.
  if (!fourth) return false;
  fourth->add_DownloadStarting(
      MakeHandler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                  ICoreWebView2DownloadStartingEventArgs*>(
          IID_ICoreWebView2DownloadStartingEventHandler,
          [browser, client](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
            CefRefPtr<CefClient> current = client();
            if (!current) {
              // Handled keeps WebView2's own download dialog hidden; Cancel is what ends the
              // download.
              args->put_Handled(TRUE);
              args->put_Cancel(TRUE);
              return S_OK;
            }
            return StartDownload(args, browser, current);
          })
          .get(),
      &token);
  return true;
}

}  // namespace engine_webview2
