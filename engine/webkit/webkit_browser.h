#pragma once

// One embedded browser: a WebKitWebView in a window of the launcher's (a child window of the host
// window) or, for a popup, in a top-level GtkWindow of its own. The browser turns the view's
// signals into calls of its client's handlers and carries out the launcher's requests.
//
// Threads. Everything WebKit does happens on GTK's main thread, which is also the launcher's
// window thread, so that is the engine's user-interface thread: the handlers are called there,
// from the view's signal handlers and from idle callbacks. The CefBrowser methods may be called
// from any thread; whatever they change is done later, from an idle callback, so a handler is
// never called from inside a call that the launcher made into the browser (CloseBrowser or
// ParentWindowWillClose from a window procedure, say).
//
// Life. A browser is announced to its client with OnAfterCreated before any other handler call.
// It ends when its view is destroyed: after a close that the client's DoClose left to the
// engine, or with its parent window. Then its signal handlers are disconnected and OnBeforeClose
// follows from an idle callback; after that no handler is called for it, and its methods do
// nothing. The engine keeps a reference to each browser from its creation until OnBeforeClose has
// run.

#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/cef_browser.h"
#include "engine/cef_browser_settings.h"
#include "engine/cef_client.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_window_info.h"
#include "engine/webkit/engine_context.h"
#include "engine/webkit/gobject_ptr.h"
#include "engine/webkit/page_downloads.h"

namespace engine_webkit {

// How long after the player's press in a browser a popup that its page opens counts as the
// player's own (CefPopupFeatures::user_gesture): a pay button's page may first ask its server.
constexpr std::chrono::seconds PLAYER_POPUP_SPAN{1};

class BrowsingKeys;
class DragWatch;
class PageScriptLimits;
class FirstPaintReveal;
class DownloadLinkWatcher;
class TabEntry;
class FrameAddressReporter;
class LoadRetry;

class WebKitBrowser final : public CefBrowser, public CefRefCounted {
 public:
  // Creates a browser whose view is a child window of `windowInfo.parent_window` at the
  // rectangle of `windowInfo`, visible unless the style lacks WS_VISIBLE, with `settings`
  // applied, and starts loading `url`. OnAfterCreated follows from an idle callback. Returns
  // none when the parent is not a live top-level window. Main thread only.
  static CefRefPtr<WebKitBrowser> CreateChild(const EngineContext& engine,
                                              const CefWindowInfo& windowInfo,
                                              CefRefPtr<CefClient> client,
                                              const CefBrowserSettings& settings,
                                              const std::string& url);

  // The live browser whose view is `view`, or none.
  static CefRefPtr<WebKitBrowser> FromView(WebKitWebView* view);

  // How many browser objects, how many of their views and how many popup windows exist in the
  // process: a closed browser gives each back, which the tests of closed popups check. Main
  // thread only.
  static std::size_t LiveBrowserCount();
  static std::size_t LiveViewCount();
  static std::size_t LivePopupWindowCount();

  // CefBrowser. Safe from any thread.
  void ParentWindowWillClose() override;
  void CloseBrowser() override;
  platform::Window GetWindowHandle() override;
  bool IsPopup() override;
  bool HasDocument() override;
  void ShowDevTools() override;

  // The client's request handler, or none; announces the browser first if it has not been.
  // Main thread only.
  CefRefPtr<CefRequestHandler> RequestHandler();

  // True when a download of `url` that no click of the player's on a download link started may
  // go on: the answer to the player's own navigation, or within the page's limit
  // (page_downloads.h). Main thread only.
  bool AllowPageDownload(const std::string& url);

 private:
  enum class State { Open, Closed };

  WebKitBrowser(const EngineContext& engine, CefRefPtr<CefClient> client,
                const CefBrowserSettings& settings, bool popup);
  ~WebKitBrowser() override;

  // Makes the view, related to `relatedView` when that is not null, with its settings and user
  // content. Connects the signals once the window exists.
  void MakeView(WebKitWebView* relatedView);
  void ConnectSignals();

  // Calls OnAfterCreated unless it has been called.
  void Announce();
  CefRefPtr<CefLifeSpanHandler> LifeSpanHandler();

  // The close that CloseBrowser asked for, run from an idle callback.
  void RunClose();
  // The end of the browser, when its view is destroyed.
  void Finish();

  // Handlers of the view's signals.
  static void OnUriChanged(GObject* view, GParamSpec*, gpointer self);
  static void OnTitleChanged(GObject* view, GParamSpec*, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* failingUri,
                               GError* error, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void OnReadyToShow(WebKitWebView* view, gpointer self);
  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                WebKitHitTestResult* hit, gpointer self);
  static void OnClose(WebKitWebView* view, gpointer self);
  static void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     gpointer self);
  static void OnDestroy(GtkWidget* view, gpointer self);
  static gboolean OnPress(GtkWidget* view, GdkEvent* event, gpointer self);

  // Tells the client that the main frame's load of `url` failed with `number` (`why` goes to the
  // engine log) and shows the page it gives in place of the failed one. Returns true when the
  // client took the failure over or its page is shown; false leaves WebKit's own page.
  bool ShowLoadError(const std::string& url, int number, const std::string& why);

  // Creates the popup that the page asked for with `action`, or returns null when the client
  // cancels it.
  GtkWidget* CreatePopup(WebKitNavigationAction* action);
  // Reports a sub-frame's address, which the frame's own script sent.
  void ReportFrameAddress(const std::string& url);

  const EngineContext& engine;
  const CefRefPtr<CefClient> client;
  // The settings the browser was made with; a popup starts from a copy.
  const CefBrowserSettings settings;
  const bool popup;

  // Touched on the main thread only.
  State state = State::Open;
  bool announced = false;
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<WebKitUserContentManager> userContent;
  // A popup's own top-level window, which the browser destroys with the view; null for a child.
  GtkWidget* popupWindow = nullptr;
  // For a popup: whether it is mapped once WebKit says it is ready to show.
  bool showWhenReady = false;
  CefWindowInfo popupPlacement;
  std::unique_ptr<FrameAddressReporter> frameAddresses;
  std::unique_ptr<DownloadLinkWatcher> downloadLinks;
  // The downloads the page started without the player, and the player's navigations.
  PageDownloads pageDownloads;
  std::unique_ptr<DragWatch> drags;
  std::unique_ptr<PageScriptLimits> scriptLimits;
  std::unique_ptr<BrowsingKeys> keys;
  std::unique_ptr<LoadRetry> retry;
  // When the player last pressed a mouse button or an activation key in the view, and whether
  // that press has not yet counted for a popup.
  std::chrono::steady_clock::time_point lastPress;
  bool pressForPopup = false;
  // The address the main frame's current load started with, and whether WebKit refused it.
  std::string startedUrl;
  bool loadRefused = false;
  // For a child: covers its window in a colour-keyed parent until the view draws its first page.
  std::unique_ptr<FirstPaintReveal> firstPaint;
  // For a child: Tab from the window's own controls lands on the page's first or last element.
  std::unique_ptr<TabEntry> tabEntry;
  SignalConnections signals;
  // Keeps the browser alive from its creation until OnBeforeClose has run.
  CefRefPtr<WebKitBrowser> selfReference;

  // Read from any thread.
  std::atomic<platform::Window> window{platform::NO_WINDOW};
  std::atomic<bool> hasDocument{false};
};

}  // namespace engine_webkit
