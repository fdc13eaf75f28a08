#pragma once

// A browser on WebView2: a controller in the launcher's host window at the window info's
// rectangle, its core view, and the mapping of the view's events to the client's handlers. Every
// WebView2 object lives on the user-interface thread (the platform's main thread), which is also
// where WebView2 calls the handlers; the CefBrowser methods may be called from any thread and
// queue their work there.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/cef_browser.h"
#include "engine/cef_browser_settings.h"
#include "engine/cef_client.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_window_info.h"
#include "engine/crash_reload_schedule.h"
#include "engine/webview2/com_object.h"
#include "engine/webview2/webview2_script_dialogs.h"

namespace engine_webview2 {

// A main browser: one controller and its view.
class WebView2Browser final : public CefBrowser, public CefRefCounted {
 public:
  // Asks `environment` for a controller in `parent` (the native window of
  // windowInfo.parent_window) and returns at once; once it exists the view is placed at the
  // window info's rectangle in the parent's device pixels, given the settings and `userAgent`
  // (none when empty), sent to `url`, and the client's OnAfterCreated follows. False, with one
  // line on standard error, when the environment refused the request; a controller that fails
  // later is one line too, and the client hears nothing of it. Main thread.
  static bool Create(ICoreWebView2Environment* environment, HWND parent,
                     const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                     const std::string& url, const CefBrowserSettings& settings,
                     const std::wstring& userAgent);

  // CefBrowser. ParentWindowWillClose stops the load in progress; CloseBrowser asks the client's
  // DoClose: when that returns false the controller is closed and OnBeforeClose follows, once;
  // when it returns true the client closes the parent instead, and the browser ends, with
  // OnBeforeClose, when the parent is destroyed. ShowDevTools opens
  // WebView2's developer tools unless the settings disabled them. Each queues its work for the
  // main thread. GetWindowHandle is NO_WINDOW: WebView2's own window is no launcher window (the
  // host window's focus reaches the view through a native message hook instead); HasDocument is
  // true from the first page whose content began to load.
  void ParentWindowWillClose() override;
  void CloseBrowser() override;
  platform::Window GetWindowHandle() override { return platform::NO_WINDOW; }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return hasDocument; }
  void ShowDevTools() override;

 private:
  WebView2Browser(HWND parent, const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                  const CefBrowserSettings& settings, std::wstring userAgent);

  // The controller's completion: places, configures and starts the view.
  void Attach(ICoreWebView2Controller* controller, const std::string& url);
  void ApplySettings();
  void AddEventHandlers();

  // The events, each answered on the main thread as WebView2 delivers it.
  HRESULT OnNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args, bool mainFrame);
  HRESULT OnFrameNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT OnSourceChanged();
  HRESULT OnContentLoading();
  HRESULT OnNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT OnTitleChanged();
  HRESULT OnNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT OnAcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
  HRESULT OnPermissionRequested(ICoreWebView2PermissionRequestedEventArgs* args);

  // The address the client hears for what the view shows at `source`: the failed address while
  // the client's error page is shown in its place (WebView2 gives such a page about:blank or
  // its data: address), `source` otherwise.
  std::string ShownAddress(std::string source) const;

  // Drops the controller and the view; WebView2 calls none of the handlers afterwards.
  void Close();

  // A process of the view ended or hangs (webview2_process_failure.cc). The page's process:
  // the page is reloaded on the crash schedule. The browser process: the controller is gone, and
  // a new environment and controller are made in the same host window on the same schedule,
  // showing the last committed address (or the first one). Any other: one line on standard
  // error, since WebView2 restarts those itself. A browser process that cannot be made again
  // is tried again on the schedule, for as long as the browser is open.
  HRESULT OnProcessFailed(ICoreWebView2ProcessFailedEventArgs* args);
  // Runs `recover` on the main thread after the crash schedule's pause for this end, unless a
  // recovery waits already or the browser closes meanwhile.
  void ScheduleRecovery(const char* what, std::function<void()> recover);
  void ReloadAfterCrash();
  void Recreate();
  // Closes a controller whose browser process ended, keeping the browser open for its client.
  void DropController();

  // A blank popup that its opener may send on: a hidden view of its own (webview2_popups.cc).
  // False when none can be made (past HIDDEN_POPUP_LIMIT, or WebView2 refused): the page's
  // request is then answered with no window, and the client never hears of the popup.
  bool OpenBlankPopup(ICoreWebView2NewWindowRequestedEventArgs* args,
                      CefRefPtr<CefClient> popupClient);

  // The host window's messages the browser follows: its focus goes to the view, and its
  // destruction ends the browser. Answers none of them.
  static bool WatchParent(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam,
                          ::LRESULT* result);

  // Closes the controller and tells the client's OnBeforeClose, once.
  void End();

  const HWND parentHwnd;
  const platform::Window parentWindow;
  const CefWindowInfo windowInfo;
  const CefRefPtr<CefClient> client;
  const CefBrowserSettings settings;
  const std::wstring userAgent;
  // The environment the controller came from; the popups' hidden views come from it too.
  ComPtr<ICoreWebView2Environment> environment;
  std::atomic<bool> hasDocument{false};
  // The address the browser was made for, the last one its main frame committed, and whether
  // the client has heard OnAfterCreated (a controller made again after a crash is no new
  // browser).
  std::string startUrl;
  std::string committedUrl;
  bool attachedOnce = false;
  engine_schedule::CrashReloadSchedule crashSchedule;
  bool recoveryWaits = false;
  bool closed = false;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  // The addresses of navigations in progress, by WebView2's navigation id: the main frame's for
  // the failed address of its load error, the sub-frames' for their address once they commit.
  std::map<std::uint64_t, std::string> mainNavigations;
  std::map<std::uint64_t, std::string> frameNavigations;
  // The client's error page for a failed main-frame load, from its NavigateToString until the
  // next main-frame navigation of another document starts: the address that failed, which the
  // client sees for it as on Linux, and the id of the page's own navigation once it started.
  struct ErrorPage {
    std::string failedAddress;
    std::optional<std::uint64_t> navigation;
  };
  std::optional<ErrorPage> errorPage;
  // The pages' script dialogs and their limit, which loads do not lift.
  ScriptDialogs scriptDialogs;
};

// Whether a page's request for `kind` is denied without asking the player: reading the
// clipboard, the camera, the microphone, the location and notifications. Others keep WebView2's
// own handling.
bool IsDeniedPermission(COREWEBVIEW2_PERMISSION_KIND kind);

// The load error number of a WebView2 navigation failure (COREWEBVIEW2_WEB_ERROR_STATUS), the
// same numbers the Linux binding reports; -3 (aborted) is not a load error.
int LoadErrorCode(COREWEBVIEW2_WEB_ERROR_STATUS status);

}  // namespace engine_webview2
