#include "engine/webkit/webkit_browser.h"

#include "engine/cef_frame.h"
#include "engine/cef_menu_info.h"
#include "engine/cef_popup_features.h"
#include "engine/cef_string.h"
#include "engine/event_objects.h"
#include "engine/webkit/accessibility_events.h"
#include "engine/webkit/browser_settings_table.h"
#include "engine/webkit/browsing_keys.h"
#include "engine/webkit/crash_recovery.h"
#include "engine/webkit/download_bridge.h"
#include "engine/webkit/download_links.h"
#include "engine/webkit/drag_watch.h"
#include "engine/webkit/engine_log.h"
#include "engine/webkit/first_paint_reveal.h"
#include "engine/webkit/frame_address_reporter.h"
#include "engine/webkit/load_errors.h"
#include "engine/webkit/load_retry.h"
#include "engine/webkit/page_script_limits.h"
#include "engine/webkit/tab_entry.h"
#include "engine/webkit/user_style_sheet.h"
#include "platform/gtk/native_window.h"
#include "platform/platform.h"

namespace engine_webkit {
namespace {

// The view's data key that leads back to its browser.
constexpr const char* BROWSER_KEY = "velk-browser";

// Browser objects and views that exist; touched on the main thread only.
std::size_t g_liveBrowsers = 0;
std::size_t g_liveViews = 0;
std::size_t g_livePopupWindows = 0;

void OnViewFinalized(gpointer, GObject*) {
  --g_liveViews;
}

void OnPopupWindowFinalized(gpointer, GObject*) {
  --g_livePopupWindows;
}

// A popup window's size when neither the client nor the page gave one.
constexpr int DEFAULT_POPUP_WIDTH = 800;
constexpr int DEFAULT_POPUP_HEIGHT = 600;

// The client of a popup whose OnBeforePopup took the proposed client away: every event keeps
// the engine's default.
class DefaultClient final : public CefClient, public CefRefCounted {};

CefNavigationType NavigationTypeOf(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return CefNavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return CefNavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return CefNavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return CefNavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return CefNavigationType::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return CefNavigationType::Other;
}

std::string Text(const char* text) {
  return text != nullptr ? text : "";
}

// The page WebKit commits in place of a load it refused.
constexpr const char* BLANK_PAGE = "about:blank";

// The number for a load that WebKit refused without saying why. The one refusal of that kind is
// a port that the engine never connects to, which an address names explicitly; any other is the
// generic failure.
int RefusedLoadNumber(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  const bool explicitPort = uri != nullptr && g_uri_get_port(uri) != -1;
  if (uri != nullptr) g_uri_unref(uri);
  return explicitPort ? ERROR_UNSAFE_PORT : ERROR_FAILED;
}

}  // namespace

WebKitBrowser::WebKitBrowser(const EngineContext& engine, CefRefPtr<CefClient> client,
                             const CefBrowserSettings& settings, bool popup)
    : engine(engine),
      client(client ? client : CefRefPtr<CefClient>(new DefaultClient())),
      settings(settings),
      popup(popup) {
  ++g_liveBrowsers;
}

WebKitBrowser::~WebKitBrowser() {
  --g_liveBrowsers;
}

std::size_t WebKitBrowser::LiveBrowserCount() {
  return g_liveBrowsers;
}

std::size_t WebKitBrowser::LiveViewCount() {
  return g_liveViews;
}

std::size_t WebKitBrowser::LivePopupWindowCount() {
  return g_livePopupWindows;
}

CefRefPtr<WebKitBrowser> WebKitBrowser::CreateChild(const EngineContext& engine,
                                                    const CefWindowInfo& windowInfo,
                                                    CefRefPtr<CefClient> client,
                                                    const CefBrowserSettings& settings,
                                                    const std::string& url) {
  CefRefPtr<WebKitBrowser> browser = new WebKitBrowser(engine, client, settings, false);
  browser->MakeView(nullptr);
  const bool visible = (windowInfo.style & platform::WS_VISIBLE) != 0;
  const platform::Window window = platform::gtk::CreateChildWindow(
      windowInfo.parent_window, GTK_WIDGET(browser->view.get()), windowInfo.x, windowInfo.y,
      windowInfo.width, windowInfo.height, visible);
  if (window == platform::NO_WINDOW) return nullptr;
  browser->window = window;
  browser->firstPaint = std::make_unique<FirstPaintReveal>(browser->view.get(), window);
  browser->tabEntry = std::make_unique<TabEntry>(browser->view.get());
  browser->ConnectSignals();
  browser->selfReference = browser;
  platform::PostTask([browser] { browser->Announce(); });
  if (!url.empty()) webkit_web_view_load_uri(browser->view.get(), url.c_str());
  return browser;
}

bool WebKitBrowser::AllowPageDownload(const std::string& url) {
  return pageDownloads.AllowDownload(url, PageDownloads::Clock::now());
}

CefRefPtr<WebKitBrowser> WebKitBrowser::FromView(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  return static_cast<WebKitBrowser*>(g_object_get_data(G_OBJECT(view), BROWSER_KEY));
}

void WebKitBrowser::MakeView(WebKitWebView* relatedView) {
  WebKitSettings* viewSettings = webkit_settings_new();
  ApplyEngineIdentity(engine, viewSettings);
  ApplyBrowserSettings(viewSettings, settings);

  userContent = GObjectPtr<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  const CefString styleSheet(&settings.user_style_sheet_location);
  if (settings.user_style_sheet_enabled && !styleSheet.empty()) {
    AddUserStyleSheet(userContent.get(), styleSheet.ToString());
  }
  frameAddresses = std::make_unique<FrameAddressReporter>(
      userContent.get(), [this](const std::string& url) { ReportFrameAddress(url); });
  // The download reaches the context's download-started like any other, attributed to the view
  // and marked with what the click said. A script's click counts against the page's limit here,
  // so a refused one never reaches the server.
  downloadLinks =
      std::make_unique<DownloadLinkWatcher>(userContent.get(), [this](const LinkDownload& link) {
        if (!view) return;
        if (!link.byPlayer && !pageDownloads.AllowScriptDownload(PageDownloads::Clock::now())) {
          return;
        }
        WebKitDownload* download = webkit_web_view_download_uri(view.get(), link.url.c_str());
        MarkLinkDownload(download, link);
        g_object_unref(download);
      });

  // A popup must share its opener's web process and context, which "related-view" arranges.
  GtkWidget* widget =
      relatedView != nullptr
          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedView,
                                    "user-content-manager", userContent.get(), nullptr))
          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.webContext.get(),
                                    "user-content-manager", userContent.get(), nullptr));
  view = GObjectPtr<WebKitWebView>::Sink(WEBKIT_WEB_VIEW(widget));
  ++g_liveViews;
  LeaveFocusAnnouncementsToPage(view.get());
  g_object_weak_ref(G_OBJECT(widget), OnViewFinalized, nullptr);
  // Set after construction: a related view would otherwise start from its opener's settings.
  webkit_web_view_set_settings(view.get(), viewSettings);
  // WebKitGTK scales the whole page by the screen's font resolution over 96 dpi (GDK_DPI_SCALE,
  // Xft.dpi). The launcher's pages are laid out for the browser's fixed area in the skin's
  // pixels, so that scale is taken back out: the page fills the area whatever the font
  // resolution, and the display scale (GDK_SCALE) alone makes it sharper.
  const double resolution = gdk_screen_get_resolution(gtk_widget_get_screen(widget));
  if (resolution > 0) webkit_web_view_set_zoom_level(view.get(), 96.0 / resolution);
  g_object_unref(viewSettings);
  g_object_set_data(G_OBJECT(view.get()), BROWSER_KEY, this);
}

void WebKitBrowser::ConnectSignals() {
  gpointer instance = view.get();
  signals.Connect(instance, "notify::uri", G_CALLBACK(OnUriChanged), this);
  signals.Connect(instance, "notify::title", G_CALLBACK(OnTitleChanged), this);
  signals.Connect(instance, "load-changed", G_CALLBACK(OnLoadChanged), this);
  signals.Connect(instance, "load-failed", G_CALLBACK(OnLoadFailed), this);
  signals.Connect(instance, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  signals.Connect(instance, "create", G_CALLBACK(OnCreate), this);
  signals.Connect(instance, "context-menu", G_CALLBACK(OnContextMenu), this);
  signals.Connect(instance, "close", G_CALLBACK(OnClose), this);
  signals.Connect(instance, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  signals.Connect(instance, "destroy", G_CALLBACK(OnDestroy), this);
  signals.Connect(instance, "button-press-event", G_CALLBACK(OnPress), this);
  signals.Connect(instance, "key-press-event", G_CALLBACK(OnPress), this);
  if (popup) signals.Connect(instance, "ready-to-show", G_CALLBACK(OnReadyToShow), this);
  scriptLimits = std::make_unique<PageScriptLimits>(view.get());

  auto ask = [this](bool entering) {
    return [this, entering](CefRefPtr<CefDragData> data, CefDragOperationsMask mask) {
      if (state != State::Open) return false;
      Announce();
      CefRefPtr<CefDragHandler> handler = client->GetDragHandler();
      if (!handler) return false;
      return entering ? handler->OnDragEnter(this, data, mask)
                      : handler->OnDragStart(this, data, mask);
    };
  };
  DragWatch::Rules rules;
  rules.dragDropDisabled = settings.drag_drop_disabled;
  rules.loadDropsDisabled = settings.load_drops_disabled;
  drags = std::make_unique<DragWatch>(GTK_WIDGET(view.get()), rules, ask(false), ask(true));
  keys = std::make_unique<BrowsingKeys>(view.get());
  retry = std::make_unique<LoadRetry>(view.get());
}

void WebKitBrowser::ParentWindowWillClose() {
  CefRefPtr<WebKitBrowser> self(this);
  platform::PostTask([self] {
    // Nothing new starts while the parent goes; the browser itself ends with the parent's
    // destruction, which destroys the view.
    if (self->state == State::Open) webkit_web_view_stop_loading(self->view.get());
  });
}

void WebKitBrowser::CloseBrowser() {
  CefRefPtr<WebKitBrowser> self(this);
  platform::PostTask([self] { self->RunClose(); });
}

platform::Window WebKitBrowser::GetWindowHandle() {
  return window.load();
}

bool WebKitBrowser::IsPopup() {
  return popup;
}

bool WebKitBrowser::HasDocument() {
  return hasDocument.load();
}

void WebKitBrowser::ShowDevTools() {
  CefRefPtr<WebKitBrowser> self(this);
  platform::PostTask([self] {
    if (self->state != State::Open) return;
    if (self->settings.developer_tools_disabled) {
      ReportEngineNotice(LOG_SEVERITY_INFO, "developer tools are disabled for this browser");
      return;
    }
    webkit_web_inspector_show(webkit_web_view_get_inspector(self->view.get()));
  });
}

CefRefPtr<CefRequestHandler> WebKitBrowser::RequestHandler() {
  Announce();
  return client->GetRequestHandler();
}

void WebKitBrowser::Announce() {
  if (announced) return;
  announced = true;
  if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler()) {
    handler->OnAfterCreated(this);
  }
}

CefRefPtr<CefLifeSpanHandler> WebKitBrowser::LifeSpanHandler() {
  Announce();
  return client->GetLifeSpanHandler();
}

void WebKitBrowser::RunClose() {
  if (state != State::Open) return;
  CefRefPtr<CefLifeSpanHandler> handler = LifeSpanHandler();
  // A client that takes the close over closes the parent window; the browser ends with it.
  if (handler && handler->DoClose(this)) return;
  if (state != State::Open) return;
  platform::DestroyWindow(window.load());
}

void WebKitBrowser::Finish() {
  if (state == State::Closed) return;
  state = State::Closed;
  signals.DisconnectAll();
  drags.reset();
  scriptLimits.reset();
  keys.reset();
  retry.reset();
  firstPaint.reset();
  tabEntry.reset();
  frameAddresses.reset();
  downloadLinks.reset();
  g_object_set_data(G_OBJECT(view.get()), BROWSER_KEY, nullptr);
  view.reset();
  userContent.reset();
  popupWindow = nullptr;
  // The view may be destroyed inside a call of the launcher's (destroying the parent window), so
  // the client hears of it from an idle callback.
  platform::PostTask([self = std::move(selfReference)] {
    if (CefRefPtr<CefLifeSpanHandler> handler = self->LifeSpanHandler()) {
      handler->OnBeforeClose(self.get());
    }
  });
}

void WebKitBrowser::OnUriChanged(GObject* object, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  const std::string url = Text(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(object)));
  if (url.empty()) return;
  self->Announce();
  if (CefRefPtr<CefDisplayHandler> handler = self->client->GetDisplayHandler()) {
    handler->OnAddressChange(self, new engine_events::FrameSnapshot(url, true), CefString(url));
  }
}

void WebKitBrowser::ReportFrameAddress(const std::string& url) {
  if (state != State::Open) return;
  Announce();
  if (CefRefPtr<CefDisplayHandler> handler = client->GetDisplayHandler()) {
    handler->OnAddressChange(this, new engine_events::FrameSnapshot(url, false), CefString(url));
  }
}

void WebKitBrowser::OnTitleChanged(GObject* object, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  self->Announce();
  if (CefRefPtr<CefDisplayHandler> handler = self->client->GetDisplayHandler()) {
    handler->OnTitleChange(self,
                           CefString(Text(webkit_web_view_get_title(WEBKIT_WEB_VIEW(object)))));
  }
}

void WebKitBrowser::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  const std::string url = Text(webkit_web_view_get_uri(view));
  if (event == WEBKIT_LOAD_STARTED) {
    self->startedUrl = url;
    self->loadRefused = false;
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
  // WebKit refuses some loads before making any request (a blocked port) without a load error:
  // the frame commits an empty page instead of the address that started.
  if (event == WEBKIT_LOAD_COMMITTED && url == BLANK_PAGE && !self->startedUrl.empty() &&
      self->startedUrl != BLANK_PAGE) {
    self->loadRefused = true;
  }
  self->Announce();
  CefRefPtr<CefLoadHandler> handler = self->client->GetLoadHandler();
  if (event == WEBKIT_LOAD_COMMITTED) {
    self->hasDocument = true;
    if (handler) handler->OnLoadStart(self, new engine_events::FrameSnapshot(url, true));
    return;
  }
  int status = 0;
  if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view)) {
    if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
      status = static_cast<int>(webkit_uri_response_get_status_code(response));
    }
  }
  if (handler) handler->OnLoadEnd(self, new engine_events::FrameSnapshot(url, true), status);
  if (self->loadRefused && self->state == State::Open) {
    self->loadRefused = false;
    const std::string refusedUrl = std::move(self->startedUrl);
    self->startedUrl.clear();
    self->ShowLoadError(refusedUrl, RefusedLoadNumber(refusedUrl), "refused before any request");
  }
}

gboolean WebKitBrowser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri,
                                     GError* error, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  const int number = LoadErrorNumber(error);
  // A load that something else replaced has nothing to show and is no error of the page.
  if (IsAbortedLoad(number)) return TRUE;
  return self->ShowLoadError(Text(failingUri), number, error != nullptr ? error->message : "")
             ? TRUE
             : FALSE;
}

bool WebKitBrowser::ShowLoadError(const std::string& url, int number, const std::string& why) {
  ReportEngineNotice(LOG_SEVERITY_INFO,
                     "load of " + url + " failed with " + std::to_string(number) + ": " + why);
  Announce();
  CefRefPtr<CefLoadHandler> handler = client->GetLoadHandler();
  if (!handler) return false;
  CefString errorText;
  const bool handled = handler->OnLoadError(this, new engine_events::FrameSnapshot(url, true),
                                            number, CefString(url), errorText);
  if (handled) return true;
  if (errorText.empty()) return false;
  webkit_web_view_load_alternate_html(view.get(), errorText.ToString().c_str(), url.c_str(),
                                      nullptr);
  if (retry) retry->ErrorPageShown(number);
  return true;
}

gboolean WebKitBrowser::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  // A new-window decision leads to "create", where the popup's client is asked; responses keep
  // WebKit's own handling (show or download).
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* self = static_cast<WebKitBrowser*>(data);
  self->Announce();
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string target =
      Text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  // A navigation the player started may turn into a download once its answer is in; that
  // download is theirs, whatever the page's limit says.
  if (webkit_navigation_action_is_user_gesture(action)) {
    self->pageDownloads.NotePlayerNavigation(target, PageDownloads::Clock::now());
  }
  CefRefPtr<CefRequestHandler> handler = self->client->GetRequestHandler();
  if (!handler) return FALSE;
  // WebKitGTK does not say which frame a navigation decision is for, so the frame is the page's.
  const bool cancel = handler->OnBeforeBrowse(
      self, new engine_events::FrameSnapshot(Text(webkit_web_view_get_uri(view)), true),
      new engine_events::RequestSnapshot(target),
      NavigationTypeOf(webkit_navigation_action_get_navigation_type(action)),
      webkit_navigation_action_is_redirect(action));
  if (!cancel) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* WebKitBrowser::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  return static_cast<WebKitBrowser*>(data)->CreatePopup(action);
}

GtkWidget* WebKitBrowser::CreatePopup(WebKitNavigationAction* action) {
  const std::string url =
      Text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  CefWindowInfo windowInfo;
  windowInfo.style = platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE;
  CefRefPtr<CefClient> popupClient = client;
  CefBrowserSettings popupSettings(settings);
  // The page's requested placement reaches WebKitGTK only after the popup exists (its window
  // properties), so the features carry no placement here; the placement is applied when the
  // popup is shown. The player's press counts for one popup only, so a page cannot turn one
  // click into a flood of the player's own popups.
  CefPopupFeatures features;
  if (pressForPopup && std::chrono::steady_clock::now() - lastPress < PLAYER_POPUP_SPAN) {
    features.user_gesture = true;
    pressForPopup = false;
  }
  if (CefRefPtr<CefLifeSpanHandler> handler = LifeSpanHandler()) {
    if (handler->OnBeforePopup(this, features, windowInfo, CefString(url), popupClient,
                               popupSettings)) {
      return nullptr;
    }
  }
  CefRefPtr<WebKitBrowser> popupBrowser =
      new WebKitBrowser(engine, popupClient, popupSettings, true);
  popupBrowser->MakeView(view.get());
  GtkWidget* topLevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  ++g_livePopupWindows;
  g_object_weak_ref(G_OBJECT(topLevel), OnPopupWindowFinalized, nullptr);
  gtk_container_add(GTK_CONTAINER(topLevel), GTK_WIDGET(popupBrowser->view.get()));
  gtk_widget_show(GTK_WIDGET(popupBrowser->view.get()));
  popupBrowser->popupWindow = topLevel;
  popupBrowser->window = platform::gtk::AdoptTopLevelWindow(topLevel);
  popupBrowser->showWhenReady = (windowInfo.style & platform::WS_VISIBLE) != 0;
  popupBrowser->popupPlacement = windowInfo;
  popupBrowser->ConnectSignals();
  popupBrowser->selfReference = popupBrowser;
  platform::PostTask([popupBrowser] { popupBrowser->Announce(); });
  // WebKit uses the view that this returns; the top-level window and the browser hold it.
  return GTK_WIDGET(popupBrowser->view.get());
}

void WebKitBrowser::OnReadyToShow(WebKitWebView* view, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (!self->showWhenReady || self->popupWindow == nullptr) return;
  GtkWindow* topLevel = GTK_WINDOW(self->popupWindow);
  const CefWindowInfo& placement = self->popupPlacement;
  GdkRectangle geometry{placement.x, placement.y, placement.width, placement.height};
  if (geometry.width <= 0 || geometry.height <= 0) {
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
  }
  gtk_window_set_default_size(topLevel, geometry.width > 0 ? geometry.width : DEFAULT_POPUP_WIDTH,
                              geometry.height > 0 ? geometry.height : DEFAULT_POPUP_HEIGHT);
  gtk_window_move(topLevel, geometry.x, geometry.y);
  gtk_window_set_decorated(topLevel, (placement.style & platform::WS_CAPTION) != 0);
  gtk_widget_show(self->popupWindow);
}

gboolean WebKitBrowser::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event,
                                      WebKitHitTestResult* hit, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  self->Announce();
  CefRefPtr<CefMenuHandler> handler = self->client->GetMenuHandler();
  if (!handler) return FALSE;
  CefMenuInfo info;
  gdouble x = 0;
  gdouble y = 0;
  if (event != nullptr && gdk_event_get_coords(event, &x, &y)) {
    info.x = static_cast<int>(x);
    info.y = static_cast<int>(y);
  }
  info.link_url = CefString(Text(webkit_hit_test_result_get_link_uri(hit)));
  info.image_url = CefString(Text(webkit_hit_test_result_get_image_uri(hit)));
  info.is_editable = webkit_hit_test_result_context_is_editable(hit);
  return handler->OnBeforeMenu(self, info) ? TRUE : FALSE;
}

void WebKitBrowser::OnClose(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (self->settings.javascript_close_windows_disallowed) return;
  self->CloseBrowser();
}

void WebKitBrowser::OnWebProcessTerminated(WebKitWebView* view,
                                           WebKitWebProcessTerminationReason reason, gpointer) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "exceeded its memory limit"
                        : "was ended";
  ReportEngineNotice(LOG_SEVERITY_ERROR, std::string("the web process of a browser ") + why);
  RecoverFromWebProcessEnd(view, reason);
}

gboolean WebKitBrowser::OnPress(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (event->type == GDK_KEY_PRESS) {
    // Only the keys that press a focused button or link: typing into a form opens nothing.
    const guint key = event->key.keyval;
    if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter &&
        key != GDK_KEY_space && key != GDK_KEY_KP_Space) {
      return FALSE;
    }
  } else if (event->type != GDK_BUTTON_PRESS) {
    // The second and third presses of a double or triple click were counted as presses.
    return FALSE;
  }
  self->lastPress = std::chrono::steady_clock::now();
  self->pressForPopup = true;
  return FALSE;
}

void WebKitBrowser::OnDestroy(GtkWidget*, gpointer data) {
  static_cast<WebKitBrowser*>(data)->Finish();
}

}  // namespace engine_webkit
