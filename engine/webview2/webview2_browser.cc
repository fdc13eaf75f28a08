#include "engine/webview2/webview2_browser.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/cef_frame.h"
#include "engine/cef_life_span_handler.h"
#include "engine/cef_popup_features.h"
#include "engine/event_objects.h"
#include "engine/webview2/environment_options.h"
#include "engine/webview2/runtime_loader.h"
#include "engine/webview2/webview2_popups.h"
#include "engine/webview2/webview2_view_events.h"
#include "platform/win32/native_window.h"

namespace engine_webview2 {

namespace {

using engine_events::FrameSnapshot;

// A popup a page asked for. WebView2 is told the request is handled, so no window is ever made;
// the popup lives only for the client: it is created, asked about its first navigation and
// closed, as the Linux binding's hidden popup is.
class PopupBrowser final : public WindowlessPopup {
 public:
  explicit PopupBrowser(CefRefPtr<CefClient> client) : WindowlessPopup(std::move(client)) {}

  // Delivers OnAfterCreated and, for an address that is not blank, the popup's first navigation
  // to the client; the popup is closed afterwards whatever the client said, since it can never
  // load anything. A blank popup is closed at once too: no window stands behind it that its
  // opener could send somewhere.
  void Start(const std::string& url) {
    if (CefRefPtr<CefLifeSpanHandler> life = client->GetLifeSpanHandler()) {
      life->OnAfterCreated(this);
    }
    if (!Closing() && !url.empty() && url != "about:blank") {
      NavigationStart start;
      start.url = url;
      start.userInitiated = true;
      AskBeforeBrowse(*client, this, start, true);
    }
    CloseBrowser();
  }
};

// Every live main browser by its host window, for the focus hook.
std::map<HWND, WebView2Browser*>& BrowsersByParent() {
  static std::map<HWND, WebView2Browser*> browsers;
  return browsers;
}

std::string TakeNarrow(LPWSTR text) {
  return Narrow(TakeString(text));
}

// Whether `url` is how WebView2 names a document given as text (NavigateToString): its
// navigation starts on a data: address and the view's source is about:blank.
bool IsTextDocumentAddress(const std::string& url) {
  return url == "about:blank" || url.rfind("data:", 0) == 0;
}

}  // namespace

WebView2Browser::WebView2Browser(HWND parent, const CefWindowInfo& windowInfo,
                                 CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
                                 std::wstring userAgent)
    : parentHwnd(parent),
      parentWindow(windowInfo.parent_window),
      windowInfo(windowInfo),
      client(std::move(client)),
      settings(settings),
      userAgent(std::move(userAgent)) {}

bool WebView2Browser::Create(ICoreWebView2Environment* environment, HWND parent,
                             const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                             const std::string& url, const CefBrowserSettings& settings,
                             const std::wstring& userAgent) {
  CefRefPtr<WebView2Browser> browser =
      new WebView2Browser(parent, windowInfo, std::move(client), settings, userAgent);
  browser->environment = environment;
  auto completed = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                               ICoreWebView2Controller*>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [browser, url](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        if (FAILED(result) || controller == nullptr) {
          std::fprintf(stderr, "velk-launcher: engine: WebView2 made no browser (0x%08lx)\n",
                       static_cast<unsigned long>(result));
          return S_OK;
        }
        browser->Attach(controller, url);
        return S_OK;
      });
  const HRESULT asked = environment->CreateCoreWebView2Controller(parent, completed.get());
  if (FAILED(asked)) {
    std::fprintf(stderr, "velk-launcher: engine: WebView2 refused a browser (0x%08lx)\n",
                 static_cast<unsigned long>(asked));
    return false;
  }
  return true;
}

void WebView2Browser::Attach(ICoreWebView2Controller* newController, const std::string& url) {
  controller = newController;
  if (FAILED(controller->get_CoreWebView2(view.Receive())) || !view) {
    std::fprintf(stderr, "velk-launcher: engine: the WebView2 browser has no view\n");
    controller->Close();
    controller = nullptr;
    return;
  }
  // The window info's rectangle is in the host window's logical pixels; the controller's bounds
  // are in its native window's client pixels, which the backend knows (its DPI, its menu band).
  const RECT bounds = platform::win32::NativeClientRect(
      parentWindow, platform::Rect{windowInfo.x, windowInfo.y, windowInfo.x + windowInfo.width,
                                   windowInfo.y + windowInfo.height});
  controller->put_Bounds(bounds);
  controller->put_IsVisible((windowInfo.style & WS_VISIBLE) != 0 ? TRUE : FALSE);
  ApplySettings();
  AddEventHandlers();
  // A new view shows no error page yet.
  errorPage.reset();
  // A controller made again after its browser process ended serves the same browser: the
  // client has heard of it and the host window's hook watches it already.
  if (attachedOnce) {
    if (view) view->Navigate(Widen(url).c_str());
    return;
  }
  attachedOnce = true;
  startUrl = url;
  BrowsersByParent()[parentHwnd] = this;
  platform::win32::AddNativeMessageHook(&WebView2Browser::WatchParent);
  if (CefRefPtr<CefLifeSpanHandler> life = client->GetLifeSpanHandler()) {
    life->OnAfterCreated(this);
  }
  if (!closed && view) view->Navigate(Widen(url).c_str());
}

void WebView2Browser::ApplySettings() {
  ComPtr<ICoreWebView2Settings> viewSettings;
  if (FAILED(view->get_Settings(viewSettings.Receive())) || !viewSettings) return;
  viewSettings->put_IsScriptEnabled(settings.javascript_disabled ? FALSE : TRUE);
  viewSettings->put_AreDefaultContextMenusEnabled(FALSE);
  viewSettings->put_AreDevToolsEnabled(settings.developer_tools_disabled ? FALSE : TRUE);
  viewSettings->put_IsStatusBarEnabled(FALSE);
  viewSettings->put_IsZoomControlEnabled(FALSE);
  // Nothing of the launcher is offered to pages.
  viewSettings->put_AreHostObjectsAllowed(FALSE);
  viewSettings->put_IsWebMessageEnabled(FALSE);
  // Every script dialog comes to the binding (ScriptDialogOpening), which limits them.
  viewSettings->put_AreDefaultScriptDialogsEnabled(FALSE);
  if (!userAgent.empty()) {
    if (auto second = viewSettings.As<ICoreWebView2Settings2>(IID_ICoreWebView2Settings2)) {
      second->put_UserAgent(userAgent.c_str());
    }
  }
  // The browser's own keys (find, print, zoom, developer tools, its history keys) are off; the
  // few browsing keys the launcher keeps are let through one by one (OnAcceleratorKeyPressed).
  if (auto third = viewSettings.As<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
    third->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  }
}

void WebView2Browser::AddEventHandlers() {
  CefRefPtr<WebView2Browser> self = this;
  EventRegistrationToken token{};
  view->add_NavigationStarting(
      MakeHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationStartingEventArgs*>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [self](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            return self->OnNavigationStarting(args, true);
          })
          .get(),
      &token);
  view->add_FrameNavigationStarting(
      MakeHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationStartingEventArgs*>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [self](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            return self->OnNavigationStarting(args, false);
          })
          .get(),
      &token);
  view->add_FrameNavigationCompleted(
      MakeHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationCompletedEventArgs*>(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [self](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            return self->OnFrameNavigationCompleted(args);
          })
          .get(),
      &token);
  view->add_SourceChanged(MakeHandler<ICoreWebView2SourceChangedEventHandler, ICoreWebView2*,
                                      ICoreWebView2SourceChangedEventArgs*>(
                              IID_ICoreWebView2SourceChangedEventHandler,
                              [self](ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*) {
                                return self->OnSourceChanged();
                              })
                              .get(),
                          &token);
  view->add_ContentLoading(MakeHandler<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*,
                                       ICoreWebView2ContentLoadingEventArgs*>(
                               IID_ICoreWebView2ContentLoadingEventHandler,
                               [self](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
                                 return self->OnContentLoading();
                               })
                               .get(),
                           &token);
  view->add_NavigationCompleted(
      MakeHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                  ICoreWebView2NavigationCompletedEventArgs*>(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [self](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            return self->OnNavigationCompleted(args);
          })
          .get(),
      &token);
  view->add_DocumentTitleChanged(
      MakeHandler<ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2*, IUnknown*>(
          IID_ICoreWebView2DocumentTitleChangedEventHandler,
          [self](ICoreWebView2*, IUnknown*) { return self->OnTitleChanged(); })
          .get(),
      &token);
  view->add_NewWindowRequested(
      MakeHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                  ICoreWebView2NewWindowRequestedEventArgs*>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [self](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            return self->OnNewWindowRequested(args);
          })
          .get(),
      &token);
  view->add_PermissionRequested(
      MakeHandler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                  ICoreWebView2PermissionRequestedEventArgs*>(
          IID_ICoreWebView2PermissionRequestedEventHandler,
          [self](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            return self->OnPermissionRequested(args);
          })
          .get(),
      &token);
  view->add_WindowCloseRequested(
      MakeHandler<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>(
          IID_ICoreWebView2WindowCloseRequestedEventHandler,
          [self](ICoreWebView2*, IUnknown*) {
            // A page's window.close() is a close of the browser, as on Linux, unless the
            // switches disallow it.
            if (!self->settings.javascript_close_windows_disallowed) self->CloseBrowser();
            return S_OK;
          })
          .get(),
      &token);
  const CefRefPtr<CefClient> own = client;
  if (!AddDialogAndDownloadHandlers(view.get(), this, &scriptDialogs, parentHwnd,
                                    [own] { return own; })) {
    std::fprintf(stderr, "velk-launcher: engine: this WebView2 Runtime cannot hand downloads on\n");
  }
  view->add_ProcessFailed(MakeHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                                      ICoreWebView2ProcessFailedEventArgs*>(
                              IID_ICoreWebView2ProcessFailedEventHandler,
                              [self](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                return self->OnProcessFailed(args);
                              })
                              .get(),
                          &token);
  controller->add_AcceleratorKeyPressed(
      MakeHandler<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                  ICoreWebView2AcceleratorKeyPressedEventArgs*>(
          IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
          [self](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            return self->OnAcceleratorKeyPressed(args);
          })
          .get(),
      &token);
}

HRESULT WebView2Browser::OnNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args,
                                              bool mainFrame) {
  const NavigationStart start = ReadNavigationStart(args);
  // The client's error page is the binding's own document, no navigation of the page's: the
  // client is not asked about it, as the Linux binding's error page asks no policy.
  if (mainFrame && errorPage && IsTextDocumentAddress(start.url)) {
    errorPage->navigation = start.id;
    return S_OK;
  }
  if (AskBeforeBrowse(*client, this, start, mainFrame)) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  // Another document replaces the error page.
  if (mainFrame) errorPage.reset();
  (mainFrame ? mainNavigations : frameNavigations)[start.id] = start.url;
  return S_OK;
}

HRESULT WebView2Browser::OnFrameNavigationCompleted(
    ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 navigationId = 0;
  args->get_NavigationId(&navigationId);
  const auto found = frameNavigations.find(navigationId);
  if (found == frameNavigations.end()) return S_OK;
  const std::string url = std::move(found->second);
  frameNavigations.erase(found);
  BOOL success = FALSE;
  args->get_IsSuccess(&success);
  if (!success) return S_OK;
  // A sub-frame's address is reported once its document is in, as the Linux binding reports it
  // at the start of the frame's document.
  if (CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler()) {
    display->OnAddressChange(this, new FrameSnapshot(url, false), CefString(url));
  }
  return S_OK;
}

HRESULT WebView2Browser::OnSourceChanged() {
  LPWSTR source = nullptr;
  if (FAILED(view->get_Source(&source))) return S_OK;
  const std::string committed = TakeNarrow(source);
  // The client's error page and blank pages are no address to come back to after a crash.
  if (committed.rfind("about:", 0) != 0 && committed.rfind("data:", 0) != 0) {
    committedUrl = committed;
  }
  const std::string url = ShownAddress(committed);
  if (CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler()) {
    display->OnAddressChange(this, new FrameSnapshot(url, true), CefString(url));
  }
  return S_OK;
}

HRESULT WebView2Browser::OnContentLoading() {
  hasDocument = true;
  LPWSTR source = nullptr;
  view->get_Source(&source);
  const std::string url = ShownAddress(TakeNarrow(source));
  if (CefRefPtr<CefLoadHandler> load = client->GetLoadHandler()) {
    load->OnLoadStart(this, new FrameSnapshot(url, true));
  }
  return S_OK;
}

HRESULT WebView2Browser::OnNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 navigationId = 0;
  args->get_NavigationId(&navigationId);
  std::string address;
  if (const auto found = mainNavigations.find(navigationId); found != mainNavigations.end()) {
    address = std::move(found->second);
    mainNavigations.erase(found);
  }
  BOOL success = FALSE;
  args->get_IsSuccess(&success);
  CefRefPtr<CefLoadHandler> load = client->GetLoadHandler();
  // An error page that could not be shown is no load error of its own: nothing follows.
  const bool errorPageLoad = errorPage && errorPage->navigation == navigationId;
  if (!success && errorPageLoad) return S_OK;
  if (success) {
    int status = 0;
    if (auto second = ComPtr<ICoreWebView2NavigationCompletedEventArgs>(args)
                          .As<ICoreWebView2NavigationCompletedEventArgs2>(
                              IID_ICoreWebView2NavigationCompletedEventArgs2)) {
      second->get_HttpStatusCode(&status);
    }
    LPWSTR source = nullptr;
    view->get_Source(&source);
    if (load) {
      load->OnLoadEnd(this, new FrameSnapshot(ShownAddress(TakeNarrow(source)), true), status);
    }
    return S_OK;
  }
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  args->get_WebErrorStatus(&status);
  const int code = LoadErrorCode(status);
  // A navigation that another replaced, or that a handler cancelled, is no load error.
  if (code == -3 || !load) return S_OK;
  CefString errorText;
  const bool handled = load->OnLoadError(this, new FrameSnapshot(address, true), code,
                                         CefString(address), errorText);
  if (handled || errorText.empty()) return S_OK;
  errorPage = ErrorPage{address, std::nullopt};
  view->NavigateToString(errorText.ToWString().c_str());
  return S_OK;
}

HRESULT WebView2Browser::OnTitleChanged() {
  LPWSTR title = nullptr;
  if (FAILED(view->get_DocumentTitle(&title))) return S_OK;
  const std::string text = TakeNarrow(title);
  if (CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler()) {
    display->OnTitleChange(this, CefString(text));
  }
  return S_OK;
}

HRESULT WebView2Browser::OnNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Handled, with no new view: WebView2 shows no window of its own, whatever the client says.
  args->put_Handled(TRUE);
  LPWSTR uri = nullptr;
  args->get_Uri(&uri);
  const std::string url = TakeNarrow(uri);
  BOOL userInitiated = FALSE;
  args->get_IsUserInitiated(&userInitiated);

  CefRefPtr<CefLifeSpanHandler> life = client->GetLifeSpanHandler();
  if (!life) return S_OK;
  CefPopupFeatures features;
  features.user_gesture = userInitiated != FALSE;
  CefWindowInfo popupInfo;
  popupInfo.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  CefRefPtr<CefClient> popupClient = client;
  CefBrowserSettings popupSettings = settings;
  if (life->OnBeforePopup(this, features, popupInfo, CefString(url), popupClient, popupSettings)) {
    return S_OK;
  }
  if (!popupClient) return S_OK;
  // A blank popup gets a hidden view of its own, so its opener can send it on. One that can
  // have none is no popup at all (window.open returns none): going through the client's life,
  // it would push a popup that waits with a view off the client's waiting list.
  if (url.empty() || url == "about:blank") {
    OpenBlankPopup(args, popupClient);
    return S_OK;
  }
  // The popup's life comes from a task of its own, never from inside the page's request.
  CefRefPtr<PopupBrowser> popup = new PopupBrowser(popupClient);
  platform::PostTask([popup, url] { popup->Start(url); });
  return S_OK;
}

HRESULT WebView2Browser::OnAcceleratorKeyPressed(
    ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
  args->get_KeyEventKind(&kind);
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
      kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
    return S_OK;
  }
  UINT key = 0;
  args->get_VirtualKey(&key);
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (::GetKeyState(VK_MENU) & 0x8000) != 0;
  // The browsing keys the launcher keeps, as on Linux: F5 and Ctrl+R reload (Ctrl+F5 and
  // Shift+F5 bypassing the cache), Alt+Left goes back.
  const bool browsingKey = key == VK_F5 || (control && key == 'R') || (alt && key == VK_LEFT);
  if (!browsingKey) return S_OK;
  if (auto second = ComPtr<ICoreWebView2AcceleratorKeyPressedEventArgs>(args)
                        .As<ICoreWebView2AcceleratorKeyPressedEventArgs2>(
                            IID_ICoreWebView2AcceleratorKeyPressedEventArgs2)) {
    second->put_IsBrowserAcceleratorKeyEnabled(TRUE);
  }
  return S_OK;
}

HRESULT WebView2Browser::OnPermissionRequested(ICoreWebView2PermissionRequestedEventArgs* args) {
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  args->get_PermissionKind(&kind);
  if (IsDeniedPermission(kind)) args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
  return S_OK;
}

void WebView2Browser::ParentWindowWillClose() {
  CefRefPtr<WebView2Browser> self = this;
  platform::PostTask([self] {
    if (self->view) self->view->Stop();
  });
}

void WebView2Browser::CloseBrowser() {
  CefRefPtr<WebView2Browser> self = this;
  platform::PostTask([self] {
    if (self->closed) return;
    CefRefPtr<CefLifeSpanHandler> life = self->client->GetLifeSpanHandler();
    // A client that closes the parent instead keeps the browser until the parent is destroyed
    // (End); the launcher's host window only warns the browser, so the page stays.
    if (life && life->DoClose(self.get())) return;
    self->End();
  });
}

void WebView2Browser::ShowDevTools() {
  CefRefPtr<WebView2Browser> self = this;
  platform::PostTask([self] {
    if (self->view && !self->settings.developer_tools_disabled) self->view->OpenDevToolsWindow();
  });
}

std::string WebView2Browser::ShownAddress(std::string source) const {
  if (errorPage && !errorPage->failedAddress.empty() && IsTextDocumentAddress(source)) {
    return errorPage->failedAddress;
  }
  return source;
}

void WebView2Browser::Close() {
  closed = true;
  auto& browsers = BrowsersByParent();
  if (const auto found = browsers.find(parentHwnd);
      found != browsers.end() && found->second == this) {
    browsers.erase(found);
  }
  // Closing the controller drops every handler it and its view hold, and with them their
  // references to this browser.
  ComPtr<ICoreWebView2Controller> closing = std::move(controller);
  view = nullptr;
  if (closing) closing->Close();
}

void WebView2Browser::End() {
  if (closed) return;
  Close();
  if (CefRefPtr<CefLifeSpanHandler> life = client->GetLifeSpanHandler()) {
    life->OnBeforeClose(this);
  }
}

bool WebView2Browser::WatchParent(HWND hwnd, UINT message, ::WPARAM, ::LPARAM, ::LRESULT*) {
  if (message != WM_SETFOCUS && message != WM_DESTROY) return false;
  const auto& browsers = BrowsersByParent();
  const auto found = browsers.find(hwnd);
  if (found == browsers.end()) return false;
  CefRefPtr<WebView2Browser> browser = found->second;
  if (message == WM_SETFOCUS && browser->controller) {
    browser->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  if (message == WM_DESTROY) browser->End();
  return false;
}

bool IsDeniedPermission(COREWEBVIEW2_PERMISSION_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ:
    case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
    case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION:
    case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS:
      return true;
    default:
      return false;
  }
}

int LoadErrorCode(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED:
      return -3;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
      return -200;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
      return -201;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
      return -206;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return -202;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
      return -107;
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
      return -109;
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
      return -118;
    case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
      return -320;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
      return -100;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
      return -101;
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
      return -106;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
      return -102;
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return -105;
    default:
      return -2;
  }
}

}  // namespace engine_webview2
