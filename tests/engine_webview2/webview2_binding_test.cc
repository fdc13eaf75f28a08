// The WebView2 binding against COM doubles of WebView2's objects, under Wine: the engine's start
// from the engine-wide settings, the browser in the host window, its settings, and each mapping
// of the view's events to the client's handlers, with the launcher's own clients where the
// behaviour is theirs (the hand-off, the popups' rules), as the Linux binding's engine tests
// expect of WebKitGTK.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/client_handler.h"
#include "client/client_popup_handler.h"
#include "common/commands.h"
#include "common/endpoints.h"
#include "engine/cef_app.h"
#include "engine/cef_download_handler.h"
#include "engine/cef_jsdialog_handler.h"
#include "engine/cef_proxy_handler.h"
#include "engine/cef_task.h"
#include "engine/webview2/engine_module.h"
#include "engine/webview2/runtime_loader.h"
#include "engine/webview2/webview2_browser.h"
#include "engine/webview2/webview2_downloads.h"
#include "engine/webview2/webview2_popups.h"
#include "engine/webview2/webview2_script_dialogs.h"
#include "platform/fake/fake_platform.h"
#include "tests/engine_webview2/native_window_stub.h"
#include "tests/engine_webview2/webview2_doubles.h"

namespace {

using namespace webview2_doubles;
using engine_webview2::ComPtr;

// The application's proxy answer, as the launcher's application gives it for "proxy-config".
class ProxyApp final : public CefApp, public CefProxyHandler, public CefRefCounted {
 public:
  CefRefPtr<CefProxyHandler> GetProxyHandler() override { return this; }
  // The answer is the same for whatever address is asked about, so the tests can expect exactly
  // one switch, "--proxy-server=proxy.example.com:8080", at the first start and again when the
  // environment is made anew.
  void GetProxyForUrl(const CefString&, CefProxyInfo& info) override {
    info.proxy_type = PROXY_TYPE_NAMED;
    info.proxy_list = CefString("proxy.example.com:8080");
  }
};

// A client that records what reaches it and cancels the navigations it is told to.
class RecordingClient final : public CefClient,
                              public CefLifeSpanHandler,
                              public CefRequestHandler,
                              public CefLoadHandler,
                              public CefDisplayHandler,
                              public CefRefCounted {
 public:
  // The client is its own handler for all four interfaces, so calls of different handlers land in
  // one `events` list in the order they came. Tests compare that list whole, which also catches a
  // call too many.
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }

  // CreateBrowser only says whether it took the request, so the browser handed over here is what
  // the tests use to close it or to open its developer tools.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    events.push_back("created");
    this->browser = browser;
  }
  bool DoClose(CefRefPtr<CefBrowser>) override {
    events.push_back("do-close");
    // False lets the close go ahead; the close test then expects "before-close" to follow.
    return false;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override { events.push_back("before-close"); }
  bool OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, CefNavigationType navType,
                      bool isRedirect) override {
    const std::string url = request->GetURL().ToString();
    events.push_back(std::string("browse ") + (frame->IsMain() ? "main " : "sub ") + url +
                     (navType == CefNavigationType::LinkClicked ? " link" : " other") +
                     (isRedirect ? " redirect" : ""));
    // True cancels the navigation. The word may stand anywhere in the address, so a test picks the
    // outcome by the address alone.
    return url.find("blocked") != std::string::npos;
  }
  void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame) override {
    events.push_back("load-start " + frame->GetURL().ToString());
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) override {
    events.push_back("load-end " + frame->GetURL().ToString() + " " + std::to_string(status));
  }
  bool OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int errorCode,
                   const CefString& failedUrl, CefString& errorText) override {
    events.push_back("load-error " + std::to_string(errorCode) + " " + failedUrl.ToString());
    // The text set here is what the binding is expected to show as the page in place of the failed
    // one, although the method returns false.
    errorText = CefString("<p>failed</p>");
    return false;
  }
  void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                       const CefString& url) override {
    events.push_back(std::string("address ") + (frame->IsMain() ? "main " : "sub ") +
                     url.ToString());
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    events.push_back("title " + title.ToString());
  }

  std::vector<std::string> events;
  CefRefPtr<CefBrowser> browser;
};

// A task that runs a function, for the thread tests.
class FunctionTask final : public CefTask, public CefRefCounted {
 public:
  // In the initializer the outer name is the member and the inner one the parameter, which is
  // moved from.
  explicit FunctionTask(std::function<void()> function) : function(std::move(function)) {}
  // The thread number passed in is ignored; tests that care about the thread ask CurrentlyOn from
  // inside the function.
  void Execute(CefThreadId) override { function(); }

 private:
  const std::function<void()> function;
};

// Many callers capture their locals by reference, so a test must see its task run before those
// locals go out of scope.
CefRefPtr<CefTask> Task(std::function<void()> function) {
  return new FunctionTask(std::move(function));
}

// The window stub turns this number into the handle 0x10000 + 7 = 0x10007. No real window stands
// behind it, so the tests compare the handle and never call Windows with it.
constexpr platform::Window HOST_WINDOW_NUMBER = 7;

// One environment serves the whole process, since the engine starts once. Its lists of parents and
// of waiting controller requests therefore carry over from test to test, and whoever counts in
// them clears them first.
ComPtr<Environment>& TheEnvironment() {
  static ComPtr<Environment> environment = ComPtr<Environment>::Adopt(new Environment());
  return environment;
}

// Each value comes back in a check elsewhere: the cache folder as the environment's user data
// folder, the locale as the language "zh-CN", and the user agent in the settings of a new view.
CefSettings EngineSettings() {
  CefSettings settings;
  CefString(&settings.cache_path) = std::string("C:\\games\\velk\\cef\\cache");
  CefString(&settings.locale) = std::string("zh_CN.UTF-8");
  CefString(&settings.user_agent) = std::string("Velk/1.0");
  return settings;
}

// The engine runs once per process: started here with the doubles, by the first test that needs
// it.
void StartEngineOnce() {
  platform::InitializePlatform();
  // Running already (the start test started it): the engine answers for the main thread.
  if (engine_binding::CurrentlyOn(TID_UI)) return;
  // The doubles must be in place before Initialize, which looks up the runtime's version and asks
  // for an environment through these entry points.
  engine_webview2::UseRuntimeEntryPoints({Runtime::CreateEnvironment, Runtime::BrowserVersion});
  Runtime::versionResult = S_OK;
  ASSERT_TRUE(engine_binding::Initialize(EngineSettings(), new ProxyApp()));
  // Initialize only asks for the environment. The completion handler waits in the double until a
  // test invokes it, which is how the tests decide when the environment arrives.
  ASSERT_TRUE(Runtime::waiting);
  Runtime::waiting->Invoke(S_OK, TheEnvironment().get());
}

// This test needs a process in which the engine has not started yet, because Initialize succeeds
// only once. It stands first in the file, and the tests after it find the engine running and leave
// it so.
TEST(EngineStartTest, WithoutTheRuntimeNothingStartsAndWithItTheOptionsCarryTheSettings) {
  platform::InitializePlatform();
  engine_webview2::UseRuntimeEntryPoints({Runtime::CreateEnvironment, Runtime::BrowserVersion});
  // A version lookup that fails with "file not found" is how a machine without the runtime shows
  // itself here.
  Runtime::versionResult = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(engine_binding::Initialize(EngineSettings(), nullptr));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("no WebView2 Runtime is installed"), std::string::npos) << errors;
  // The failure comes before any environment is asked for, and it leaves the engine able to start:
  // the next Initialize in this same process must succeed.
  EXPECT_EQ(Runtime::environmentRequests, 0);

  // With the runtime there, the environment is asked for once: the cache folder is its user
  // data, the locale its language, the proxy answer its switches.
  Runtime::versionResult = S_OK;
  ASSERT_TRUE(engine_binding::Initialize(EngineSettings(), new ProxyApp()));
  EXPECT_EQ(Runtime::environmentRequests, 1);
  EXPECT_EQ(Runtime::userDataFolder, L"C:\\games\\velk\\cef\\cache");
  EXPECT_EQ(Runtime::language, L"zh-CN");
  EXPECT_EQ(Runtime::arguments, L"--proxy-server=proxy.example.com:8080");
  // The options must name a browser version; which one it is does not matter to the test.
  EXPECT_FALSE(Runtime::targetVersion.empty());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(engine_binding::Initialize(EngineSettings(), nullptr)) << "it starts once";
  ::testing::internal::GetCapturedStderr();

  // A browser asked for before the environment is there waits for it.
  CefWindowInfo windowInfo;
  windowInfo.parent_window = HOST_WINDOW_NUMBER;
  CefRefPtr<RecordingClient> client = new RecordingClient();
  // The request is accepted although no environment has arrived, since Initialize has succeeded
  // and the answer is only outstanding.
  EXPECT_TRUE(
      engine_binding::CreateBrowser(windowInfo, client.get(), "about:blank", CefBrowserSettings()));
  // No controller has been asked for yet: the browser's request is held by the binding, not by the
  // environment.
  EXPECT_TRUE(TheEnvironment()->parents.empty());
  ASSERT_TRUE(Runtime::waiting);
  // The environment's arrival releases the held request, which now asks for a controller under the
  // host window's handle.
  Runtime::waiting->Invoke(S_OK, TheEnvironment().get());
  ASSERT_EQ(TheEnvironment()->parents.size(), 1u);
  EXPECT_EQ(TheEnvironment()->parents[0], platform::win32::NativeWindow(HOST_WINDOW_NUMBER));
  // The controller asked for above is never delivered. Dropping its request keeps the next test
  // from finding two waiting where it expects one.
  TheEnvironment()->waiting.clear();
}

// A browser in the host window at the browser area, made through the doubles.
class BrowserTest : public ::testing::Test {
 protected:
  // Messages left by an earlier test are delivered before the waiting list is cleared, so that a
  // controller request made by one of those late tasks is dropped as well.
  void SetUp() override {
    StartEngineOnce();
    platform::fake::DeliverPostedMessages();
    TheEnvironment()->waiting.clear();
  }

  // Asks for a browser on `url` and completes its controller; the client has heard
  // OnAfterCreated by the time this returns.
  ComPtr<Controller> Make(CefRefPtr<CefClient> client, const std::string& url,
                          const CefBrowserSettings& settings = CefBrowserSettings()) {
    CefWindowInfo windowInfo;
    windowInfo.style = WS_CHILD | WS_VISIBLE;
    // The area is given as origin and size, while a controller's bounds are edges: 403 + 580 = 983
    // on the right and 210 + 350 = 560 at the bottom.
    windowInfo.x = 403;
    windowInfo.y = 210;
    windowInfo.width = 580;
    windowInfo.height = 350;
    windowInfo.parent_window = HOST_WINDOW_NUMBER;
    EXPECT_TRUE(engine_binding::CreateBrowser(windowInfo, client, url, settings));
    auto controller = ComPtr<Controller>::Adopt(new Controller());
    // Exactly one request may be waiting, or the controller below could go to another browser. A
    // test that leaves a request behind must clear it before calling this again.
    EXPECT_EQ(TheEnvironment()->waiting.size(), 1u);
    if (!TheEnvironment()->waiting.empty()) {
      // The binding does its whole setup inside this call: it places the controller, applies the
      // settings, adds the view's handlers, tells the client and navigates. Tests may therefore
      // look at the controller straight away, without delivering messages.
      TheEnvironment()->waiting.back()->Invoke(S_OK, controller.get());
      TheEnvironment()->waiting.clear();
    }
    return controller;
  }

  // WebView2's part: a navigation starting in the main frame or a sub-frame; true when the
  // binding cancelled it.
  static bool Start(WebView& view, const std::wstring& url, UINT64 id, bool mainFrame = true,
                    bool user = false, bool redirect = false) {
    auto args = ComPtr<NavigationStartingArgs>::Adopt(new NavigationStartingArgs());
    args->uri = url;
    // The number ties this start to its completion. Complete passes only the number, so the
    // binding has to remember the address from here to name it in a load error.
    args->id = id;
    args->userInitiated = user;
    args->redirected = redirect;
    // WebView2 reports the navigations of the main frame and of sub-frames through separate
    // events, so the choice of handler is what tells the binding which frame it is.
    auto& handler =
        mainFrame ? view.handlers.navigationStarting : view.handlers.frameNavigationStarting;
    EXPECT_TRUE(handler);
    if (handler) handler->Invoke(&view, args.get());
    // The binding must decide before its handler returns: the flag is read immediately after the
    // call, with no task run in between.
    return args->cancelled != FALSE;
  }

  static void Complete(WebView& view, UINT64 id, bool success,
                       COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
                       bool mainFrame = true) {
    auto args = ComPtr<NavigationCompletedArgs>::Adopt(new NavigationCompletedArgs());
    // The status is meant for failures; a successful completion leaves it at its default of
    // unknown.
    args->id = id;
    args->success = success;
    args->status = status;
    auto& handler =
        mainFrame ? view.handlers.navigationCompleted : view.handlers.frameNavigationCompleted;
    ASSERT_TRUE(handler);
    handler->Invoke(&view, args.get());
  }

  static void ChangeSource(WebView& view, const std::wstring& url) {
    // The address is set on the view before the event is raised, because the event's arguments are
    // given none and the handler has to find it in the view.
    view.source = url;
    auto args = ComPtr<SourceChangedArgs>::Adopt(new SourceChangedArgs());
    ASSERT_TRUE(view.handlers.sourceChanged);
    view.handlers.sourceChanged->Invoke(&view, args.get());
  }

  // A page asking for a new window; true when the binding said it handled it.
  static bool RequestWindow(WebView& view, const std::wstring& url, bool user) {
    // For popups with an address of their own, which are settled within the event. Blank popups
    // are answered later and go through RequestBlankWindow, which hands back the arguments for
    // that.
    auto args = ComPtr<NewWindowRequestedArgs>::Adopt(new NewWindowRequestedArgs());
    args->uri = url;
    args->userInitiated = user;
    EXPECT_TRUE(view.handlers.newWindowRequested);
    if (view.handlers.newWindowRequested)
      view.handlers.newWindowRequested->Invoke(&view, args.get());
    EXPECT_FALSE(args->newWindowSet) << "no view of ours is ever given to a popup";
    return args->handled != FALSE;
  }
};

// The client must have heard of the browser before the first page starts, so that it misses no
// event of that page. The single "created" entry shows that Navigate alone reports nothing; the
// page's events come from WebView2's side, which the test has not played yet.
TEST_F(BrowserTest, FillsTheBrowserAreaAndStartsOnTheAddressAfterOnAfterCreated) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "http://login.example.com/velk/login/index.php");
  EXPECT_EQ(controller->bounds.left, 403);
  EXPECT_EQ(controller->bounds.top, 210);
  EXPECT_EQ(controller->bounds.right, 983);
  EXPECT_EQ(controller->bounds.bottom, 560);
  EXPECT_TRUE(controller->visible);
  ASSERT_EQ(client->events.size(), 1u);
  EXPECT_EQ(client->events[0], "created");
  // The address is navigated to exactly once; a second navigation would load the login page twice.
  ASSERT_EQ(controller->view->navigations.size(), 1u);
  EXPECT_EQ(controller->view->navigations[0], L"http://login.example.com/velk/login/index.php");
  ASSERT_TRUE(client->browser);
  EXPECT_FALSE(client->browser->IsPopup());
  // Asking for a page is not yet having one: the document counts only from the content loading
  // event on.
  EXPECT_FALSE(client->browser->HasDocument());
  EXPECT_EQ(client->browser->GetWindowHandle(), platform::NO_WINDOW)
      << "the host window's focus must not be posted back to itself";
}

// At 150 % the browser area is the backend's device rectangle of it.
TEST_F(BrowserTest, TheBrowserAreaIsPlacedInTheHostWindowsDevicePixels) {
  // The scale is a global of the window stub, so it goes back to 100 directly after Make, before a
  // failing check could matter to later tests. The bounds are worked out inside Make and keep the
  // scaled values.
  native_window_stub::SetScalePercent(150);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank");
  native_window_stub::SetScalePercent(100);
  // Each edge is scaled by itself and the fraction is cut off: 403 * 150 / 100 is 604 and 983 *
  // 150 / 100 is 1474, while 210 and 560 give 315 and 840 exactly.
  EXPECT_EQ(controller->bounds.left, 604);
  EXPECT_EQ(controller->bounds.top, 315);
  EXPECT_EQ(controller->bounds.right, 1474);
  EXPECT_EQ(controller->bounds.bottom, 840);
  // CloseBrowser only posts the close; delivering the queue carries it out. The tests share one
  // host window number, so a browser left open would still be attached to it when a later test
  // runs that window's hooks.
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// Both switches are stated as "disabled", the way the browser settings hold them, while the view's
// settings say "enabled"; the checks turn them round.
struct SettingsCase {
  const char* name;
  bool javascriptDisabled;
  bool developerToolsDisabled;
};

// The parameter comes in through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test beside the one BrowserTest already has.
class BrowserSettingsTest : public BrowserTest,
                            public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(BrowserSettingsTest, FollowTheSwitchesAndKeepTheBrowsersOwnPartsOff) {
  CefBrowserSettings settings;
  settings.javascript_disabled = GetParam().javascriptDisabled;
  settings.developer_tools_disabled = GetParam().developerToolsDisabled;
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank", settings);
  const Settings& applied = *controller->view->settings.get();
  EXPECT_EQ(applied.script != FALSE, !GetParam().javascriptDisabled);
  EXPECT_EQ(applied.devTools != FALSE, !GetParam().developerToolsDisabled);
  // From here on the values hold whatever the switches say, in all three cases: these parts belong
  // to a browser's own interface or open a channel from the page to the host.
  EXPECT_FALSE(applied.contextMenus);
  EXPECT_FALSE(applied.statusBar);
  EXPECT_FALSE(applied.zoomControl);
  EXPECT_FALSE(applied.browserKeys);
  EXPECT_FALSE(applied.hostObjects);
  EXPECT_FALSE(applied.webMessages);
  // The user agent is an engine-wide setting, yet it has to be applied to every view, since the
  // view's settings are where WebView2 takes it.
  EXPECT_EQ(applied.userAgent, L"Velk/1.0");
  // Developer tools open only through ShowDevTools, and not when the switches disabled them.
  client->browser->ShowDevTools();
  // The request for the tools is looked at only after the queue was delivered, so the test holds
  // whether they open at once or by a posted task.
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(controller->view->devToolsOpened, GetParam().developerToolsDisabled ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Switches, BrowserSettingsTest,
                         ::testing::Values(SettingsCase{"Defaults", false, false},
                                           SettingsCase{"ScriptOff", true, false},
                                           SettingsCase{"DeveloperToolsOff", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// `event` is the complete line RecordingClient writes for the navigation, and `cancelled` is what
// WebView2 must be told.
struct NavigationCase {
  const char* name;
  const wchar_t* url;
  bool mainFrame;
  bool user;
  bool redirect;
  const char* event;
  bool cancelled;
};

class NavigationTest : public BrowserTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationTest, AsksOnBeforeBrowseAndCancelsWhenItSaysSo) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank");
  // Drops the "created" entry, so that the list holds nothing but what the navigation causes.
  client->events.clear();
  const NavigationCase& c = GetParam();
  EXPECT_EQ(Start(*controller->view.get(), c.url, 1, c.mainFrame, c.user, c.redirect), c.cancelled);
  // One question for one navigation, and no other report: a start alone is neither an address
  // change nor a load start.
  ASSERT_EQ(client->events.size(), 1u);
  EXPECT_EQ(client->events[0], c.event);
}

// The started-by-the-user flag shows up as "link" and its absence as "other". The two cancelled
// rows get their outcome from the word "blocked" in the address, once in each kind of frame, so a
// handler that ignored sub-frames would fail the last one.
INSTANTIATE_TEST_SUITE_P(
    Navigations, NavigationTest,
    ::testing::Values(
        NavigationCase{"MainFrameLink", L"http://a.example.com/", true, true, false,
                       "browse main http://a.example.com/ link", false},
        NavigationCase{"MainFrameScript", L"http://a.example.com/", true, false, false,
                       "browse main http://a.example.com/ other", false},
        NavigationCase{"MainFrameRedirect", L"http://a.example.com/", true, false, true,
                       "browse main http://a.example.com/ other redirect", false},
        NavigationCase{"MainFrameCancelled", L"http://blocked.example.com/", true, true, false,
                       "browse main http://blocked.example.com/ link", true},
        NavigationCase{"SubFrameCancelled", L"http://blocked.example.com/ad", false, false, false,
                       "browse sub http://blocked.example.com/ad other", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Plays five navigations through one view and compares the client's whole log at the end. Each
// navigation has its own number, so a completion matched to the wrong start would put a wrong
// address in the log.
TEST_F(BrowserTest, ReportsAddressesLoadsTitlesAndErrorsAsTheLinuxBindingDoes) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank");
  WebView& view = *controller->view.get();
  client->events.clear();

  Start(view, L"http://a.example.com/page", 1);
  ChangeSource(view, L"http://a.example.com/page");
  // The content loading event brings "load-start" and makes HasDocument true. It comes after the
  // address change, so the load start already carries the new address.
  view.handlers.contentLoading->Invoke(&view, nullptr);
  EXPECT_TRUE(client->browser->HasDocument());
  // As with the address, the title is put on the view first, since the event passes no arguments
  // and the handler must read it there.
  view.title = L"登录";
  view.handlers.documentTitleChanged->Invoke(&view, nullptr);
  // No HTTP status is given here; the log expects 200 for a successful completion of the main
  // frame.
  Complete(view, 1, true);
  // A sub-frame's address once its document is in; a failed one is not reported.
  Start(view, L"http://b.example.com/frame", 2, false);
  // For a sub-frame a successful completion yields its address and nothing more: the log has no
  // load start or load end for it.
  Complete(view, 2, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, false);
  Start(view, L"http://c.example.com/frame", 3, false);
  // The failed sub-frame leaves only its "browse sub" line. It also brings no error page, which
  // would replace the main page because of one frame.
  Complete(view, 3, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, false);
  // A refused connection is the client's error page under the failed address; a navigation
  // that another replaced is no error at all.
  Start(view, L"http://down.example.com/", 4);
  // The refused connection becomes -102, and the text the client gives back is shown as a page.
  Complete(view, 4, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  Start(view, L"http://replaced.example.com/", 5);
  // The cancelled navigation leaves its "browse" line and nothing else, since an error page here
  // would cover the page that took its place.
  Complete(view, 5, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);

  const std::vector<std::string> expected = {
      "browse main http://a.example.com/page other",
      "address main http://a.example.com/page",
      "load-start http://a.example.com/page",
      "title 登录",
      "load-end http://a.example.com/page 200",
      "browse sub http://b.example.com/frame other",
      "address sub http://b.example.com/frame",
      "browse sub http://c.example.com/frame other",
      "browse main http://down.example.com/ other",
      "load-error -102 http://down.example.com/",
      "browse main http://replaced.example.com/ other",
  };
  EXPECT_EQ(client->events, expected);
  // Three navigations failed, but only the refused one in the main frame brings an error page.
  ASSERT_EQ(view.htmlPages.size(), 1u);
  EXPECT_EQ(view.htmlPages[0], L"<p>failed</p>");
}

// The client's error page is seen under the address that failed, as on Linux, though WebView2
// gives the page given as text about:blank; its own navigation is the binding's, not the page's.
TEST_F(BrowserTest, TheErrorPageIsSeenUnderTheFailedAddressUntilAnotherPageStarts) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank");
  WebView& view = *controller->view.get();
  client->events.clear();

  Start(view, L"http://down.example.com/login", 1);
  Complete(view, 1, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  ASSERT_EQ(view.htmlPages.size(), 1u);
  // WebView2's part: the page given as text starts on a data: address and shows as about:blank.
  EXPECT_FALSE(Start(view, L"data:text/html;charset=utf-8;base64,PHA+ZmFpbGVkPC9wPg==", 2));
  // The address WebView2 shows now is about:blank, but the client must hear the failed address.
  // The binding has to remember that the page on its way is its own error page.
  ChangeSource(view, L"about:blank");
  view.handlers.contentLoading->Invoke(&view, nullptr);
  // The error page loads like any page: its load start and its load end, with 200, are both
  // reported under the failed address.
  Complete(view, 2, true);
  // The next page is itself again, and a blank page after it is blank.
  Start(view, L"http://a.example.com/", 3);
  // This navigation did not come from the binding, so the remembered failed address no longer
  // applies and the view's own address is reported.
  ChangeSource(view, L"http://a.example.com/");
  Complete(view, 3, true);
  Start(view, L"about:blank", 4);
  // The same about:blank as before, now reported as it is: only a blank address that belongs to
  // the error page is replaced.
  ChangeSource(view, L"about:blank");
  // An error page that cannot be shown is no load error of its own, and no page again.
  Start(view, L"http://down.example.com/again", 5);
  Complete(view, 5, false, COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED);
  Start(view, L"data:text/html;charset=utf-8;base64,PHA+ZmFpbGVkPC9wPg==", 6);
  // The error page itself fails. Were that reported as another load error, the client's answer
  // would be one more error page, which could fail in turn without end.
  Complete(view, 6, false, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);

  const std::vector<std::string> expected = {
      "browse main http://down.example.com/login other",
      "load-error -102 http://down.example.com/login",
      "address main http://down.example.com/login",
      "load-start http://down.example.com/login",
      "load-end http://down.example.com/login 200",
      "browse main http://a.example.com/ other",
      "address main http://a.example.com/",
      "load-end http://a.example.com/ 200",
      "browse main about:blank other",
      "address main about:blank",
      "browse main http://down.example.com/again other",
      "load-error -105 http://down.example.com/again",
  };
  // The data: starts are missing from the log on purpose: the client is not asked about the
  // binding's own navigation.
  EXPECT_EQ(client->events, expected);
  // One page for each of the two failed addresses, and none for the error page that failed.
  EXPECT_EQ(view.htmlPages.size(), 2u);
}

// `name` is the status without its common prefix, as the macro below spells it, and `code` the
// number the client gets in OnLoadError.
struct ErrorStatusCase {
  const char* name;
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  int code;
};

class LoadErrorCodeTest : public ::testing::TestWithParam<ErrorStatusCase> {};

// Every status WebView2's header names, one row each: a status added to the mapping by mistake,
// or one dropped from it, changes a row.
TEST_P(LoadErrorCodeTest, MapsWebView2sStatusToTheEnginesNumber) {
  EXPECT_EQ(engine_webview2::LoadErrorCode(GetParam().status), GetParam().code);
}

// Makes a row from the status' short name, used once as text and once to build the constant:
// TIMEOUT gives the name "TIMEOUT" and COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT. A name and its
// status can therefore not drift apart.
#define VELK_ERROR_ROW(status, code)                      \
  ErrorStatusCase {                                       \
#status, COREWEBVIEW2_WEB_ERROR_STATUS_##status, code \
  }
// Five statuses share -2, the general failure: UNKNOWN, REDIRECT_FAILED, UNEXPECTED_ERROR and the
// two that ask for credentials. OPERATION_CANCELED has a number of its own although the binding
// reports no load error for it.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LoadErrorCodeTest,
    ::testing::Values(
        VELK_ERROR_ROW(UNKNOWN, -2), VELK_ERROR_ROW(CERTIFICATE_COMMON_NAME_IS_INCORRECT, -200),
        VELK_ERROR_ROW(CERTIFICATE_EXPIRED, -201),
        VELK_ERROR_ROW(CLIENT_CERTIFICATE_CONTAINS_ERRORS, -107),
        VELK_ERROR_ROW(CERTIFICATE_REVOKED, -206), VELK_ERROR_ROW(CERTIFICATE_IS_INVALID, -202),
        VELK_ERROR_ROW(SERVER_UNREACHABLE, -109), VELK_ERROR_ROW(TIMEOUT, -118),
        VELK_ERROR_ROW(ERROR_HTTP_INVALID_SERVER_RESPONSE, -320),
        VELK_ERROR_ROW(CONNECTION_ABORTED, -100), VELK_ERROR_ROW(CONNECTION_RESET, -101),
        VELK_ERROR_ROW(DISCONNECTED, -106), VELK_ERROR_ROW(CANNOT_CONNECT, -102),
        VELK_ERROR_ROW(HOST_NAME_NOT_RESOLVED, -105), VELK_ERROR_ROW(OPERATION_CANCELED, -3),
        VELK_ERROR_ROW(REDIRECT_FAILED, -2), VELK_ERROR_ROW(UNEXPECTED_ERROR, -2),
        VELK_ERROR_ROW(VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, -2),
        VELK_ERROR_ROW(VALID_PROXY_AUTHENTICATION_REQUIRED, -2)),
    [](const auto& info) { return std::string(info.param.name); });
#undef VELK_ERROR_ROW

// The launcher's own client on the binding: the hand-off and the popups are its rules.
class LauncherClientTest : public BrowserTest {
 protected:
  // An override replaces the base's SetUp, so it is called by hand, and first, because the rest
  // needs the engine and the platform running.
  void SetUp() override {
    BrowserTest::SetUp();
    // The client compares the addresses it hears with this global, so it is set before the first
    // page can report one.
    GAME_PAGE_URL = "http://game.example.com/velk-comm-new/index.html";
    platform::WindowClass windowClass;
    windowClass.name = "ZiVoz";
    // The window needs only default handling: the tests read the messages posted to it from the
    // fake platform's queue and do not wait for an effect.
    windowClass.procedure = [](platform::Window w, std::uint32_t m, platform::WPARAM wp,
                               platform::LPARAM lp) {
      return platform::DefWindowProc(w, m, wp, lp);
    };
    platform::RegisterWindowClass(windowClass);
    host =
        platform::CreateTopLevelWindow("ZiVoz", "ZiVoz", 0, 0, 0, 1000, 600, platform::NO_WINDOW);
    handler = new ClientHandler();
    // The handler learns its host window before the browser exists, so that a command caused by
    // the browser's first events has somewhere to go. Make itself still uses HOST_WINDOW_NUMBER as
    // the view's parent; the two windows play separate parts here.
    handler->SetHostWindow(host);
    controller = Make(handler.get(), "http://login.example.com/velk/login/index.php");
  }

  // Looks through the queue without taking anything from it. It must be called before
  // DeliverPostedMessages, which would empty the queue and leave nothing to count.
  std::vector<platform::fake::PostedMessage> LaunchCommands() {
    std::vector<platform::fake::PostedMessage> launches;
    for (const auto& posted : platform::fake::PendingMessages()) {
      // The low 16 bits of a WM_COMMAND's wParam hold the command's number; the bits above say
      // where the command came from and are masked off.
      if (posted.window == host && posted.message == WM_COMMAND &&
          (posted.wParam & 0xffff) == CMD_LAUNCH_GAME) {
        launches.push_back(posted);
      }
    }
    return launches;
  }

  platform::Window host = platform::NO_WINDOW;
  CefRefPtr<ClientHandler> handler;
  ComPtr<Controller> controller;
};

TEST_F(LauncherClientTest, TheFirstAddressHoldingTheGamePageHandsOffOnce) {
  WebView& view = *controller->view.get();
  ChangeSource(view, L"http://login.example.com/velk/login/index.php");
  // The login page's address does not hold the game page's, so no launch is posted.
  EXPECT_TRUE(LaunchCommands().empty());
  ChangeSource(view, L"http://game.example.com/velk-comm-new/index.html?token=1");
  // The second address differs from the first only in its query and holds the game page as well; a
  // second launch would start the game twice.
  ChangeSource(view, L"http://game.example.com/velk-comm-new/index.html?token=2");
  const auto launches = LaunchCommands();
  ASSERT_EQ(launches.size(), 1u);
  // The launch command has been counted and is now delivered, so that it does not linger in the
  // queue for the next test.
  platform::fake::DeliverPostedMessages();
}

// A page's window.close() is a close of the browser, which the launcher's client turns into a
// warning to the host window: the page stays. The browser ends only with the host window.
TEST_F(LauncherClientTest, APagesWindowCloseOnlyWarnsTheHostWindowAndTheBrowserEndsWithIt) {
  WebView& view = *controller->view.get();
  ASSERT_TRUE(view.handlers.windowCloseRequested);
  // The close asked for by the page is not carried out inside the event; the queue has to be
  // delivered before its outcome can be judged.
  view.handlers.windowCloseRequested->Invoke(&view, nullptr);
  platform::fake::DeliverPostedMessages();
  EXPECT_FALSE(controller->closed) << "the page stays";
  EXPECT_TRUE(handler->GetMainBrowser()) << "and so does the main browser";
  // The hook answers false, which leaves WM_DESTROY to the window's own handling. The controller
  // is closed within the hook already, as the next check comes without any delivery: after the
  // message there is no window for the view to live in.
  EXPECT_FALSE(
      native_window_stub::RunHooks(platform::win32::NativeWindow(HOST_WINDOW_NUMBER), WM_DESTROY));
  EXPECT_TRUE(controller->closed);
  EXPECT_FALSE(handler->GetMainBrowser()) << "OnBeforeClose came";
}

TEST_F(BrowserTest, WindowCloseDoesNothingWhenTheSwitchesDisallowIt) {
  CefBrowserSettings settings;
  // With this switch a page may not close the window it runs in, so the event has to be dropped.
  settings.javascript_close_windows_disallowed = true;
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank", settings);
  client->events.clear();
  controller->view->handlers.windowCloseRequested->Invoke(controller->view.get(), nullptr);
  platform::fake::DeliverPostedMessages();
  // The client is not even asked through DoClose, so nothing on its side can mistake the page's
  // wish for a close.
  EXPECT_TRUE(client->events.empty());
  EXPECT_FALSE(controller->closed);
  // The switch binds the page only; the program can still close the browser.
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// `opened` is the exact address the desktop must be asked to open. An empty one means the request
// ends in nothing: no window and no desktop program.
struct PopupCase {
  const char* name;
  const wchar_t* url;
  bool user;
  const char* opened;  // what reaches the desktop, or "" for nothing
};

class PopupTest : public LauncherClientTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(PopupTest, IsHandledNeverShownAndWebAddressesGoToTheDesktop) {
  // The counts are taken beforehand and only differences are checked, because the fake platform's
  // list and the number of live popup clients belong to the process, not to this test.
  const int popupsBefore = ClientPopupHandler::LiveCount();
  const std::size_t openedBefore = platform::fake::OpenedAddresses().size();
  ::testing::internal::CaptureStderr();
  // The request counts as handled even for the refused file address; otherwise WebView2 would open
  // a window of its own for it.
  EXPECT_TRUE(RequestWindow(*controller->view.get(), GetParam().url, GetParam().user));
  platform::fake::DeliverPostedMessages();
  ::testing::internal::GetCapturedStderr();
  const auto opened = platform::fake::OpenedAddresses();
  if (std::string(GetParam().opened).empty()) {
    EXPECT_EQ(opened.size(), openedBefore);
  } else {
    ASSERT_EQ(opened.size(), openedBefore + 1);
    EXPECT_EQ(opened.back(), GetParam().opened);
  }
  // Each popup gets a client of its own, which must be gone once its address has been dealt with.
  EXPECT_EQ(ClientPopupHandler::LiveCount(), popupsBefore) << "the popup's client is released";
}

// The web addresses are passed on unchanged. The file address is the counterexample: handing it to
// the desktop would let a page open a local file.
INSTANTIATE_TEST_SUITE_P(Popups, PopupTest,
                         ::testing::Values(PopupCase{"Https", L"https://news.example.com/a", true,
                                                     "https://news.example.com/a"},
                                           PopupCase{"Http", L"http://news.example.com/b", true,
                                                     "http://news.example.com/b"},
                                           PopupCase{"File", L"file:///C:/Windows/win.ini", true,
                                                     ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Six popups without a user's click are requested one after another, and at most three may reach
// the desktop. The queue is delivered after each one, so the limit has to hold across separate
// requests and not just within one delivery.
TEST_F(LauncherClientTest, PopupsThePlayerDidNotAskForAreHeldByTheFloodGuard) {
  const std::size_t before = platform::fake::OpenedAddresses().size();
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 6; ++i) {
    // A held popup is still reported as handled, since the guard decides only about the desktop.
    EXPECT_TRUE(RequestWindow(*controller->view.get(),
                              L"https://ads.example.com/" + std::to_wstring(i), false));
    platform::fake::DeliverPostedMessages();
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_LE(platform::fake::OpenedAddresses().size() - before, 3u);
}

// Two calls before the queue runs must merge into one close. The client is asked once and told of
// the end once; a second "before-close" would make it let go of the browser twice.
TEST_F(BrowserTest, CloseAsksDoCloseClosesTheControllerAndEndsOnce) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank");
  client->events.clear();
  client->browser->CloseBrowser();
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
  EXPECT_TRUE(controller->closed);
  // With the handlers removed, a late event of the closed view can no longer find its way to the
  // binding through the view.
  EXPECT_FALSE(controller->view->handlers.navigationStarting) << "the view's handlers are gone";
  const std::vector<std::string> expected = {"do-close", "before-close"};
  EXPECT_EQ(client->events, expected);
}

TEST_F(BrowserTest, TheHostWindowsFocusGoesToTheView) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank");
  // False passes WM_SETFOCUS on to the window's own handling; the hook only moves the focus into
  // the view in addition.
  EXPECT_FALSE(
      native_window_stub::RunHooks(platform::win32::NativeWindow(HOST_WINDOW_NUMBER), WM_SETFOCUS));
  EXPECT_EQ(controller->focusMoves, 1);
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// `browserHandles` is what the key's event arguments must say after the handler ran: whether the
// browser may act on the key itself.
struct KeyCase {
  const char* name;
  UINT key;
  bool browserHandles;
};

class BrowsingKeyTest : public BrowserTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BrowsingKeyTest, OnlyTheBrowsingKeysReachTheBrowser) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank");
  auto args = ComPtr<AcceleratorKeyArgs>::Adopt(new AcceleratorKeyArgs());
  args->key = GetParam().key;
  // The key handler hangs on the controller, not on the view as most others do.
  ASSERT_TRUE(controller->keyHandler);
  controller->keyHandler->Invoke(controller.get(), args.get());
  // The view's settings turn the browser's keys off in general, as the settings test shows, while
  // this answer is given for each key press. F5 is the one key in the table that comes through.
  EXPECT_EQ(args->browserKey != FALSE, GetParam().browserHandles);
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

INSTANTIATE_TEST_SUITE_P(Keys, BrowsingKeyTest,
                         ::testing::Values(KeyCase{"F5Reloads", VK_F5, true},
                                           KeyCase{"F12", VK_F12, false},
                                           KeyCase{"F3", VK_F3, false},
                                           KeyCase{"PlainP", 'P', false}),
                         [](const auto& info) { return std::string(info.param.name); });

// `state` is the answer left in the request after the handler ran; DEFAULT means the binding did
// not decide.
struct PermissionCase {
  const char* name;
  COREWEBVIEW2_PERMISSION_KIND kind;
  COREWEBVIEW2_PERMISSION_STATE state;
};

class PermissionTest : public BrowserTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionTest, ThePagesRequestsForThePlayersDevicesAreDenied) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "about:blank");
  auto args = ComPtr<PermissionRequestedArgs>::Adopt(new PermissionRequestedArgs());
  args->uri = L"http://login.example.com/";
  args->kind = GetParam().kind;
  // A missing handler has to fail the test here, since WebView2 would then deal with the request
  // by itself.
  ASSERT_TRUE(controller->view->handlers.permissionRequested);
  controller->view->handlers.permissionRequested->Invoke(controller->view.get(), args.get());
  EXPECT_EQ(args->state, GetParam().state);
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// Five requests are refused outright: clipboard, camera, microphone, location and notifications.
// Autoplay is in the table to show that the refusal is chosen by kind; denying everything would
// change how pages play media.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PermissionTest,
    ::testing::Values(PermissionCase{"ClipboardRead", COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ,
                                     COREWEBVIEW2_PERMISSION_STATE_DENY},
                      PermissionCase{"Camera", COREWEBVIEW2_PERMISSION_KIND_CAMERA,
                                     COREWEBVIEW2_PERMISSION_STATE_DENY},
                      PermissionCase{"Microphone", COREWEBVIEW2_PERMISSION_KIND_MICROPHONE,
                                     COREWEBVIEW2_PERMISSION_STATE_DENY},
                      PermissionCase{"Location", COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION,
                                     COREWEBVIEW2_PERMISSION_STATE_DENY},
                      PermissionCase{"Notifications", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS,
                                     COREWEBVIEW2_PERMISSION_STATE_DENY},
                      PermissionCase{"AutoplayKeepsTheDefault",
                                     COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY,
                                     COREWEBVIEW2_PERMISSION_STATE_DEFAULT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineThreadsTest, UiTasksWaitInTheMainQueueAndFileTasksRunInOrderOnTheirThread) {
  StartEngineOnce();
  std::atomic<int> ranOnUi{0};
  // The task counts itself only when it runs on the main thread, so the later check for one proves
  // both that it ran and where.
  EXPECT_TRUE(engine_binding::PostTask(TID_UI, Task([&] {
                                         if (engine_binding::CurrentlyOn(TID_UI)) ++ranOnUi;
                                       })));
  EXPECT_EQ(ranOnUi, 0) << "never inside the post";
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(ranOnUi, 1);

  // The vector needs no lock: only tasks on the file thread write it, and the main thread reads it
  // after seeing `done`, an atomic that a later task on that same thread sets.
  std::vector<int> order;
  std::atomic<int> onFile{0};
  std::atomic<bool> done{false};
  for (int i = 0; i < 3; ++i) {
    // The number is captured by value, as the loop has moved on by the time the task runs; the
    // other captures must be references to collect the results.
    engine_binding::PostTask(TID_FILE, Task([&, i] {
                               order.push_back(i);
                               if (engine_binding::CurrentlyOn(TID_FILE)) ++onFile;
                             }));
  }
  // The clock starts before the task is posted, so the time measured can only be longer than the
  // delay, and the check for at least 100 ms cannot fail by timing alone.
  const auto start = std::chrono::steady_clock::now();
  engine_binding::PostDelayedTask(TID_FILE, Task([&] { done = true; }), 100);
  while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(done);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(onFile, 3);
  // The answer belongs to the calling thread: false here, although the same question was answered
  // with true inside the tasks.
  EXPECT_FALSE(engine_binding::CurrentlyOn(TID_FILE));
}

// The crash reload: what each kind of process failure brings about.
struct ProcessFailureCase {
  const char* name;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  int reloads;
  const char* line;  // what standard error says, or "" for nothing
};

class ProcessEndTest : public BrowserTest {
 protected:
  // Reports a process failure the way WebView2 does, through the view's own event. The binding is
  // inside a call from the view at that moment, and so has to put off any reload or close.
  static void Fail(WebView& view, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    auto args = ComPtr<ProcessFailedArgs>::Adopt(new ProcessFailedArgs());
    args->kind = kind;
    ASSERT_TRUE(view.handlers.processFailed);
    view.handlers.processFailed->Invoke(&view, args.get());
  }

  // Delivers the main thread's queue until `done` holds or five seconds pass.
  static bool DeliverUntil(const std::function<bool()>& done) {
    // Needed for work that falls due after a delay, since one delivery would come too early. The
    // condition is asked once more at the end, so a condition that becomes true in the last round
    // still counts.
    const auto start = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      platform::fake::DeliverPostedMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
};

class ProcessFailureTest : public ProcessEndTest,
                           public ::testing::WithParamInterface<ProcessFailureCase> {};

TEST_P(ProcessFailureTest, OnlyThePageProcessesEndReloadsThePage) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "http://login.example.com/velk/login/index.php");
  client->events.clear();
  // The count of environment requests runs for the whole process, so only its change says whether
  // the browser process was started again.
  const int requests = Runtime::environmentRequests;
  ::testing::internal::CaptureStderr();
  Fail(*controller->view.get(), GetParam().kind);
  EXPECT_EQ(controller->view->reloads, 0) << "never inside WebView2's own handling";
  // The reload was posted by the failure's handler and happens here, after the event has returned.
  platform::fake::DeliverPostedMessages();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(controller->view->reloads, GetParam().reloads);
  if (std::string(GetParam().line).empty()) {
    // A first page process end is cured by the reload and leaves no line; the other kinds leave a
    // line and cause no reload.
    EXPECT_TRUE(errors.empty()) << errors;
  } else {
    EXPECT_NE(errors.find(GetParam().line), std::string::npos) << errors;
  }
  EXPECT_FALSE(controller->closed);
  EXPECT_EQ(Runtime::environmentRequests, requests) << "the browser process lives on";
  // The reload is not reported as a close or as a new browser, so the client keeps the browser it
  // has.
  EXPECT_TRUE(client->events.empty()) << "the client hears only the reload's own load";
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// Only the end of the page's own process leaves nothing to look at, so it is the one row with a
// reload. An unresponsive page may recover, and the other processes can end while the page goes
// on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProcessFailureTest,
    ::testing::Values(
        ProcessFailureCase{"PageProcess", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, 1,
                           ""},
        ProcessFailureCase{"Unresponsive",
                           COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, 0,
                           "the page process stopped answering"},
        ProcessFailureCase{"FrameProcess",
                           COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, 0,
                           "the process of a frame of the page ended"},
        ProcessFailureCase{"Gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, 0,
                           "the GPU process ended"},
        ProcessFailureCase{"Utility", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, 0,
                           "a utility process ended"}),
    [](const auto& info) { return std::string(info.param.name); });

// As on Linux: the first two quick ends in a row are reloaded at once, the third waits 250 ms,
// and an end while a reload waits brings no second reload.
TEST_F(ProcessEndTest, QuickEndsInARowWaitAfterTheFirstTwoAndOneReloadWaitsAtATime) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto controller = Make(client.get(), "http://login.example.com/velk/login/index.php");
  WebView& view = *controller->view.get();
  ::testing::internal::CaptureStderr();
  // The first three ends are each followed by a reload in the very next delivery, so after end
  // number n the count is n.
  for (int end = 1; end <= 3; ++end) {
    Fail(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    platform::fake::DeliverPostedMessages();
    EXPECT_EQ(view.reloads, end) << "reloaded at once";
  }
  // Taken before the fourth end, so that the wait of 250 ms lies wholly inside the time measured.
  const auto start = std::chrono::steady_clock::now();
  Fail(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  // The fifth end arrives while the reload for the fourth is still waiting and must be covered by
  // it.
  Fail(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(view.reloads, 3) << "the fourth end in a row waits";
  EXPECT_TRUE(DeliverUntil([&] { return view.reloads == 4; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  // Longer than the 250 ms wait, so a second reload scheduled along with the first would have
  // fallen due by now and would show in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(view.reloads, 4) << "the end while the reload waited brought no second one";
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("ended 3 times in a row"), std::string::npos) << errors;
  EXPECT_NE(errors.find("waits 250 ms"), std::string::npos) << errors;

  // A browser that closes while its reload waits is not reloaded.
  ::testing::internal::CaptureStderr();
  // This end schedules one more reload, and the close is asked for before it can run.
  Fail(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  ::testing::internal::GetCapturedStderr();
  client->browser->CloseBrowser();
  // The sleep gives the waiting reload time to fall due. The delivery after it then runs the
  // close, and the count must stay at four.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(view.reloads, 4);
}

// `committed` null stands for a browser process that ended before any page was in; `shown` must
// then be the address the browser was created with.
struct BrowserProcessCase {
  const char* name;
  const wchar_t* committed;  // the page the main frame committed before, or nullptr
  const wchar_t* shown;      // what the new controller shows
};

class BrowserProcessTest : public ProcessEndTest,
                           public ::testing::WithParamInterface<BrowserProcessCase> {};

TEST_P(BrowserProcessTest, ANewControllerInTheSameHostWindowShowsTheLastCommittedPage) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto first = Make(client.get(), "http://login.example.com/velk/login/index.php");
  if (GetParam().committed != nullptr) {
    ChangeSource(*first->view.get(), GetParam().committed);
    // The blank page comes after the committed one but must not be remembered in its place, or the
    // new controller would come up empty.
    ChangeSource(*first->view.get(), L"about:blank");
  }
  client->events.clear();
  const int requests = Runtime::environmentRequests;
  // When the browser process ends, the view and its controller are of no more use. The binding has
  // to make both anew, unlike after the end of a page process, where a reload is enough.
  Fail(*first->view.get(), COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  EXPECT_FALSE(first->closed) << "never inside its own view's handler";
  platform::fake::DeliverPostedMessages();
  EXPECT_TRUE(first->closed) << "the ended controller is closed";
  // A new environment from the same runtime, options and user data folder.
  ASSERT_EQ(Runtime::environmentRequests, requests + 1);
  EXPECT_EQ(Runtime::userDataFolder, L"C:\\games\\velk\\cef\\cache");
  EXPECT_EQ(Runtime::language, L"zh-CN");
  EXPECT_EQ(Runtime::arguments, L"--proxy-server=proxy.example.com:8080");
  // Emptied so that entry 0 below is the parent asked for by the new controller and not one from
  // an earlier test.
  TheEnvironment()->parents.clear();
  ASSERT_TRUE(Runtime::waiting);
  // Plays the second start: the new environment arrives, and the binding asks it for a controller
  // without any call by the client.
  Runtime::waiting->Invoke(S_OK, TheEnvironment().get());
  ASSERT_EQ(TheEnvironment()->waiting.size(), 1u);
  EXPECT_EQ(TheEnvironment()->parents[0], platform::win32::NativeWindow(HOST_WINDOW_NUMBER));
  auto second = ComPtr<Controller>::Adopt(new Controller());
  TheEnvironment()->waiting[0]->Invoke(S_OK, second.get());
  TheEnvironment()->waiting.clear();

  // The area was given once, when the browser was created, so the binding must have kept it, along
  // with the settings and the parent window.
  EXPECT_EQ(second->bounds.left, 403);
  EXPECT_EQ(second->bounds.bottom, 560);
  EXPECT_FALSE(second->view->settings->contextMenus) << "the same settings";
  ASSERT_EQ(second->view->navigations.size(), 1u);
  // Exactly one navigation, to the page the player last saw.
  EXPECT_EQ(second->view->navigations[0], GetParam().shown);
  // To the client it is still the same browser. A second OnAfterCreated would look like another
  // browser, and OnBeforeClose like the end of this one.
  EXPECT_TRUE(client->events.empty()) << "no second OnAfterCreated, no OnBeforeClose";
  // The browser is the new controller's: its events reach the client, and its close closes it.
  Start(*second->view.get(), L"http://a.example.com/", 1);
  ASSERT_EQ(client->events.size(), 1u);
  // Checks that the window's hook now leads to the new controller, not to the closed one, and
  // still leaves the message to the window.
  EXPECT_TRUE(native_window_stub::RunHooks(platform::win32::NativeWindow(HOST_WINDOW_NUMBER),
                                           WM_SETFOCUS) == false);
  EXPECT_EQ(second->focusMoves, 1);
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
  EXPECT_TRUE(second->closed);
}

// The two rows differ in whether a page was committed: the news page is shown again, or else the
// login page the browser was started on.
INSTANTIATE_TEST_SUITE_P(
    Pages, BrowserProcessTest,
    ::testing::Values(BrowserProcessCase{"LastCommitted", L"http://login.example.com/velk/news",
                                         L"http://login.example.com/velk/news"},
                      BrowserProcessCase{"NoneCommittedYet", nullptr,
                                         L"http://login.example.com/velk/login/index.php"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessEndTest, ABrowserClosedWhileItsBrowserProcessIsMadeAgainStaysClosed) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto first = Make(client.get(), "http://login.example.com/velk/login/index.php");
  Fail(*first->view.get(), COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  platform::fake::DeliverPostedMessages();
  // Cleared after the failure was worked off, so that the list holds only what the close causes.
  client->events.clear();
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
  // The client hears the full close sequence although at this moment the browser has no controller
  // at all.
  EXPECT_EQ(client->events, (std::vector<std::string>{"do-close", "before-close"}));
  ASSERT_TRUE(Runtime::waiting);
  // The environment asked for before the close still arrives, since a request under way cannot be
  // taken back. The binding has to notice that the browser has closed in the meantime.
  Runtime::waiting->Invoke(S_OK, TheEnvironment().get());
  EXPECT_TRUE(TheEnvironment()->waiting.empty()) << "no controller for a closed browser";
}

TEST_F(ProcessEndTest, ABrowserProcessThatCannotStartAgainIsTriedAgainOnTheSchedule) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  auto first = Make(client.get(), "http://login.example.com/velk/login/index.php");
  const int requests = Runtime::environmentRequests;
  Fail(*first->view.get(), COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  platform::fake::DeliverPostedMessages();
  ASSERT_EQ(Runtime::environmentRequests, requests + 1);
  ::testing::internal::CaptureStderr();
  // The runtime answers with a failure and no environment. That must not end the browser for good:
  // one line is printed and the request is made again.
  Runtime::waiting->Invoke(E_FAIL, nullptr);
  platform::fake::DeliverPostedMessages();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("could not start its browser again"), std::string::npos) << errors;
  ASSERT_EQ(Runtime::environmentRequests, requests + 2) << "asked for again";
  // The second answer succeeds, and from there it goes on as after a first success: one
  // controller, one navigation.
  Runtime::waiting->Invoke(S_OK, TheEnvironment().get());
  ASSERT_EQ(TheEnvironment()->waiting.size(), 1u);
  auto second = ComPtr<Controller>::Adopt(new Controller());
  TheEnvironment()->waiting[0]->Invoke(S_OK, second.get());
  TheEnvironment()->waiting.clear();
  EXPECT_EQ(second->view->navigations.size(), 1u);
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// A page of `opener` calling window.open('') or window.open('about:blank'); the request as
// WebView2 holds it.
ComPtr<NewWindowRequestedArgs> RequestBlankWindow(WebView& opener, const std::wstring& url,
                                                  bool user) {
  // Returns the arguments instead of a plain answer, since for a blank popup the new window and
  // the deferral's completion come later and the test has to watch them on this object.
  auto args = ComPtr<NewWindowRequestedArgs>::Adopt(new NewWindowRequestedArgs());
  args->uri = url;
  args->userInitiated = user;
  EXPECT_TRUE(opener.handlers.newWindowRequested);
  if (opener.handlers.newWindowRequested) {
    opener.handlers.newWindowRequested->Invoke(&opener, args.get());
  }
  // Handled in either case, with or without a view: WebView2 must never open a visible window by
  // itself.
  EXPECT_TRUE(args->handled);
  return args;
}

// WebView2's part: completes the oldest hidden view asked for.
ComPtr<Controller> CompleteHiddenView() {
  auto hidden = ComPtr<Controller>::Adopt(new Controller());
  EXPECT_FALSE(TheEnvironment()->waiting.empty());
  if (TheEnvironment()->waiting.empty()) return hidden;
  // The handler is copied and its entry erased before it is invoked. The copy keeps it alive, and
  // the list can take new requests that the call brings about.
  auto handler = TheEnvironment()->waiting.front();
  TheEnvironment()->waiting.erase(TheEnvironment()->waiting.begin());
  handler->Invoke(S_OK, hidden.get());
  return hidden;
}

// Blank popups that their opener sends on, with the launcher's own client deciding.
class BlankPopupTest : public LauncherClientTest {
 protected:
  void TearDown() override {
    // Closes still in the queue are carried out before the count, which must be zero because the
    // number of hidden views is shared by the whole process and is limited.
    platform::fake::DeliverPostedMessages();
    EXPECT_EQ(engine_webview2::HiddenPopupCount(), 0u) << "every hidden view is gone";
    LauncherClientTest::TearDown();
  }

  ComPtr<NewWindowRequestedArgs> Open(const std::wstring& url, bool user) {
    return RequestBlankWindow(*controller->view.get(), url, user);
  }
};

// `sentTo` decides how the wait ends: an address is a navigation of the hidden view, null a
// window.close() by the opener. `opened` is empty both for a refused address and for a plain
// close.
struct BlankPopupCase {
  const char* name;
  const wchar_t* openedOn;
  bool user;
  const wchar_t* sentTo;  // where the opener sends it, or nullptr when it closes it
  const char* opened;     // what reaches the desktop, or ""
};

class BlankPopupSentOnTest : public BlankPopupTest,
                             public ::testing::WithParamInterface<BlankPopupCase> {};

TEST_P(BlankPopupSentOnTest, AHiddenViewIsTheNewWindowAndWhereTheOpenerSendsItIsJudged) {
  const BlankPopupCase& c = GetParam();
  const int popupsBefore = ClientPopupHandler::LiveCount();
  const std::size_t openedBefore = platform::fake::OpenedAddresses().size();
  TheEnvironment()->parents.clear();
  // window.open has to give the page a window object, though nobody knows yet where it will lead.
  // A hidden view serves as that window until the opener sends it on.
  auto args = Open(c.openedOn, c.user);
  ASSERT_TRUE(args->deferral) << "WebView2 waits for the new window";
  EXPECT_EQ(args->deferral->completions, 0);
  ASSERT_EQ(TheEnvironment()->parents.size(), 1u);
  // The hidden view also needs a parent window and gets the opener's host window.
  EXPECT_EQ(TheEnvironment()->parents[0], platform::win32::NativeWindow(HOST_WINDOW_NUMBER));
  auto hidden = CompleteHiddenView();
  // The cast brings the double to the interface type the arguments hold, so that two pointers of
  // one type are compared.
  EXPECT_EQ(args->newWindow.get(), static_cast<ICoreWebView2*>(hidden->view.get()));
  // Completed exactly once, and only now that the new window has been set: completing earlier
  // would let the page go on without it.
  EXPECT_EQ(args->deferral->completions, 1);
  EXPECT_FALSE(hidden->visible) << "never shown";
  EXPECT_TRUE(hidden->view->navigations.empty()) << "a new window must not have navigated";
  WebView& popup = *hidden->view.get();
  // The engine's own blank page goes ahead; the popup waits.
  EXPECT_FALSE(Start(popup, L"about:blank", 1));
  platform::fake::DeliverPostedMessages();
  EXPECT_FALSE(hidden->closed);
  // The popup's client lives as long as the popup waits, one more than before.
  EXPECT_EQ(ClientPopupHandler::LiveCount(), popupsBefore + 1);

  ::testing::internal::CaptureStderr();
  if (c.sentTo != nullptr) {
    // The navigation is cancelled in the hidden view and its address is judged by the popup's
    // client, under the same rules as that of an ordinary popup.
    EXPECT_TRUE(Start(popup, c.sentTo, 2)) << "the popup itself loads nothing";
  } else {
    ASSERT_TRUE(popup.handlers.windowCloseRequested);
    popup.handlers.windowCloseRequested->Invoke(&popup, nullptr);
  }
  platform::fake::DeliverPostedMessages();
  ::testing::internal::GetCapturedStderr();
  const auto opened = platform::fake::OpenedAddresses();
  if (std::string(c.opened).empty()) {
    EXPECT_EQ(opened.size(), openedBefore);
  } else {
    ASSERT_EQ(opened.size(), openedBefore + 1);
    EXPECT_EQ(opened.back(), c.opened);
  }
  // The hidden view has served its purpose whatever the outcome: opened on the desktop, refused,
  // or closed by the opener.
  EXPECT_TRUE(hidden->closed) << "the hidden view is closed right after";
  EXPECT_EQ(ClientPopupHandler::LiveCount(), popupsBefore) << "the popup's client is released";
}

// The rows cover both ways to ask for a blank window, with and without a click, and the ends a
// popup can come to: two web addresses, a refused file address and a close.
INSTANTIATE_TEST_SUITE_P(
    Popups, BlankPopupSentOnTest,
    ::testing::Values(BlankPopupCase{"EmptyToTheCashier", L"", true,
                                     L"https://pay.example.com/order?id=7",
                                     "https://pay.example.com/order?id=7"},
                      BlankPopupCase{"AboutBlankByScript", L"about:blank", false,
                                     L"http://pay.example.com/", "http://pay.example.com/"},
                      BlankPopupCase{"SentToAFile", L"", true, L"file:///C:/Windows/win.ini", ""},
                      BlankPopupCase{"ClosedByItsOpener", L"about:blank", true, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlankPopupTest, AWaitingPopupWhoseProcessEndsStopsWaitingAndIsNotReloaded) {
  const int popupsBefore = ClientPopupHandler::LiveCount();
  auto args = Open(L"", true);
  auto hidden = CompleteHiddenView();
  platform::fake::DeliverPostedMessages();
  ASSERT_FALSE(hidden->closed);
  auto failed = ComPtr<ProcessFailedArgs>::Adopt(new ProcessFailedArgs());
  // The same failure makes a shown browser reload its page. A waiting popup has no page worth
  // loading again, so it is closed instead and its client released.
  failed->kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  ASSERT_TRUE(hidden->view->handlers.processFailed);
  hidden->view->handlers.processFailed->Invoke(hidden->view.get(), failed.get());
  platform::fake::DeliverPostedMessages();
  EXPECT_TRUE(hidden->closed);
  EXPECT_EQ(hidden->view->reloads, 0);
  EXPECT_EQ(ClientPopupHandler::LiveCount(), popupsBefore);
}

// A flood of blank popups makes at most HIDDEN_POPUP_LIMIT views, of which the client keeps four
// waiting, and those the page sends on by script are held by the flood guard.
TEST_F(BlankPopupTest, AFloodOfBlankPopupsMakesBoundedViewsAndTheFloodGuardHoldsTheirAddresses) {
  std::vector<ComPtr<NewWindowRequestedArgs>> requests;
  ::testing::internal::CaptureStderr();
  // None of the twenty requests is completed in between, so the limit has to count views that were
  // asked for as well as views that exist.
  for (int i = 0; i < 20; ++i) requests.push_back(Open(L"", false));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(engine_webview2::HiddenPopupCount(), engine_webview2::HIDDEN_POPUP_LIMIT);
  EXPECT_EQ(TheEnvironment()->waiting.size(), engine_webview2::HIDDEN_POPUP_LIMIT);
  std::size_t withoutView = 0;
  // A request without a deferral was answered on the spot, with no view behind it.
  for (const auto& args : requests) withoutView += args->deferral ? 0 : 1;
  EXPECT_EQ(withoutView, 20 - engine_webview2::HIDDEN_POPUP_LIMIT)
      << "window.open returns none for the rest";
  std::size_t lines = 0;
  for (std::size_t at = errors.find("blank popups are open"); at != std::string::npos;
       at = errors.find("blank popups are open", at + 1)) {
    ++lines;
  }
  // The message comes once for the whole flood and not for each refused popup, or a page could
  // fill the error stream.
  EXPECT_EQ(lines, 1u) << errors;

  std::vector<ComPtr<Controller>> views;
  ::testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < engine_webview2::HIDDEN_POPUP_LIMIT; ++i) {
    views.push_back(CompleteHiddenView());
  }
  platform::fake::DeliverPostedMessages();
  ::testing::internal::GetCapturedStderr();
  std::vector<ComPtr<Controller>> waiting;
  for (std::size_t i = 0; i < views.size(); ++i) {
    // The checks fit a limit of eight: all eight views are made, the client keeps the newest four
    // waiting, and so views 0 to 3 are closed.
    EXPECT_EQ(views[i]->closed, i < 4) << "the oldest are closed first, view " << i;
    if (!views[i]->closed) waiting.push_back(views[i]);
  }
  ASSERT_EQ(waiting.size(), 4u);
  EXPECT_EQ(engine_webview2::HiddenPopupCount(), 4u);

  // There is room again: the next blank popup gets a view.
  auto next = Open(L"", false);
  EXPECT_TRUE(next->deferral);
  auto nextView = CompleteHiddenView();
  platform::fake::DeliverPostedMessages();
  // The new popup is the fifth to wait, so the client gives up the oldest of the four. The test's
  // own list follows: first entry out, new one in.
  waiting.erase(waiting.begin());
  waiting.push_back(nextView);

  const std::size_t before = platform::fake::OpenedAddresses().size();
  ::testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    // Each waiting popup is now sent to an address without a click, which the flood guard counts
    // like any popup the player did not ask for.
    Start(*waiting[i]->view.get(), L"https://ads.example.com/" + std::to_wstring(i), 1);
    platform::fake::DeliverPostedMessages();
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_LE(platform::fake::OpenedAddresses().size() - before, 3u);
  // A held address closes its hidden view just as an opened one does, so held popups do not use up
  // the room for views.
  for (const auto& view : waiting) EXPECT_TRUE(view->closed);
}

// Script dialogs: a client that answers them as each case says, or leaves them to the player.
class DialogClient final : public CefClient,
                           public CefLifeSpanHandler,
                           public CefJSDialogHandler,
                           public CefRefCounted {
 public:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  // Without a handler the binding has nobody to ask and must turn to the player directly; the flag
  // lets one client class play both cases.
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override {
    return withHandler ? this : nullptr;
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override { this->browser = browser; }

  bool OnJSAlert(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                 const CefString& message) override {
    // The frame's address is recorded too, as the alert test checks that the client learns which
    // page is speaking.
    asked.push_back("alert " + message.ToString() + " from " + frame->GetURL().ToString());
    // True means the client has answered the dialog; false leaves it to the player, whatever was
    // written to the other results.
    return takes;
  }
  bool OnJSConfirm(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& message,
                   bool& accepted) override {
    asked.push_back("confirm " + message.ToString());
    accepted = accepts;
    return takes;
  }
  bool OnJSPrompt(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& message,
                  const CefString& defaultValue, bool& accepted, CefString& result) override {
    asked.push_back("prompt " + message.ToString() + " [" + defaultValue.ToString() + "]");
    accepted = accepts;
    // The text is set even when the prompt is refused, so the refused case shows that the binding
    // does not pass it on.
    result = CefString("typed");
    return takes;
  }

  bool withHandler = true;
  bool takes = true;
  bool accepts = true;
  std::vector<std::string> asked;
  CefRefPtr<CefBrowser> browser;
};

// The player's message box, standing in for the desktop's: records the dialog and answers as
// `PlayerBox::accepts` says.
struct PlayerBox {
  // Answers like a player who changes nothing: the proposal is handed back as the text, which is
  // why the prompt without a handler ends with "proposed".
  static bool Answer(HWND owner, const engine_webview2::ScriptDialogRequest& request,
                     std::wstring* text) {
    shown.push_back(request.kind);
    owners.push_back(owner);
    *text = request.defaultText;
    return accepts;
  }
  // The records are static because the binding is given a plain function with no object behind it.
  // They outlive each test, so the fixtures clear them.
  static inline std::vector<COREWEBVIEW2_SCRIPT_DIALOG_KIND> shown;
  static inline std::vector<HWND> owners;
  static inline bool accepts = true;
};

class ScriptDialogTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    PlayerBox::shown.clear();
    PlayerBox::owners.clear();
    PlayerBox::accepts = true;
    // Takes the place of the real message box, which would stop the test run until someone pressed
    // a button.
    engine_webview2::UseNativeScriptDialog(&PlayerBox::Answer);
  }
  // Takes the double out again, so that tests of other fixtures do not run with it.
  void TearDown() override { engine_webview2::UseNativeScriptDialog(nullptr); }

  // WebView2's part: a page opening a dialog; the answer is in, and the deferral completed,
  // once the posted tasks ran.
  static ComPtr<ScriptDialogArgs> Open(WebView& view, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                                       const std::wstring& message = L"hello",
                                       const std::wstring& defaultText = L"") {
    auto args = ComPtr<ScriptDialogArgs>::Adopt(new ScriptDialogArgs());
    args->uri = L"http://login.example.com/velk/login/index.php";
    args->kind = kind;
    args->message = message;
    args->defaultText = defaultText;
    EXPECT_TRUE(view.handlers.scriptDialogOpening);
    if (view.handlers.scriptDialogOpening) {
      view.handlers.scriptDialogOpening->Invoke(&view, args.get());
    }
    return args;
  }
};

TEST_F(ScriptDialogTest, WebView2sOwnDialogsAreOffAndAnswersWaitForATaskUnderTheDeferral) {
  CefRefPtr<DialogClient> client = new DialogClient();
  auto controller = Make(client.get(), "about:blank");
  // WebView2 raises its dialog event only when its own dialogs are turned off, so this setting is
  // what brings the dialogs to the binding.
  EXPECT_FALSE(controller->view->settings->scriptDialogs);
  auto args = Open(*controller->view.get(), COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, L"hi");
  // The deferral keeps the page's script halted after the event has returned, which lets the
  // binding answer from a task of its own.
  ASSERT_TRUE(args->deferral) << "the page waits for the answer";
  EXPECT_EQ(args->deferral->completions, 0) << "never answered inside WebView2's event";
  EXPECT_TRUE(client->asked.empty());
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(client->asked, std::vector<std::string>{
                               "alert hi from http://login.example.com/velk/login/index.php"});
  // The double counts calls of Accept. One call is an accepted dialog, and a refused one is shown
  // by there being none.
  EXPECT_EQ(args->accepts, 1);
  EXPECT_EQ(args->deferral->completions, 1);
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// The flags first say how the client behaves, then what must come of it. `playerAsked` and
// `accepted` are checked separately, since the same answer can come from either side.
struct DialogCase {
  const char* name;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
  bool withHandler;  // the client has a script dialog handler
  bool takes;        // which takes the dialog
  bool accepts;      // the client's or else the player's answer
  bool playerAsked;  // the message box was shown
  int accepted;      // Accept() calls
  const wchar_t* result;
};

class ScriptDialogCaseTest : public ScriptDialogTest,
                             public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ScriptDialogCaseTest, TheClientAnswersOrElseThePlayer) {
  const DialogCase& c = GetParam();
  CefRefPtr<DialogClient> client = new DialogClient();
  client->withHandler = c.withHandler;
  client->takes = c.takes;
  client->accepts = c.accepts;
  // Client and message box give the same answer, so the answer alone does not show who gave it;
  // the number of boxes shown does.
  PlayerBox::accepts = c.accepts;
  auto controller = Make(client.get(), "about:blank");
  auto args = Open(*controller->view.get(), c.kind, L"name?", L"proposed");
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(PlayerBox::shown.size(), c.playerAsked ? 1u : 0u);
  if (c.playerAsked && !PlayerBox::owners.empty()) {
    EXPECT_EQ(PlayerBox::owners[0], platform::win32::NativeWindow(HOST_WINDOW_NUMBER))
        << "the box is the host window's";
  }
  EXPECT_EQ(args->accepts, c.accepted);
  // Empty unless a prompt was accepted: "typed" comes from the client, "proposed" from the
  // player's box.
  EXPECT_EQ(args->resultText, c.result);
  ASSERT_TRUE(args->deferral);
  // Needed for refused dialogs as well, because a deferral that is never completed would leave the
  // page's script halted.
  EXPECT_EQ(args->deferral->completions, 1);
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// The question before leaving goes to the player even when the client has a handler that takes
// dialogs, as "BeforeLeavingIsThePlayers" shows; the client has no method for that kind here. The
// other rows pair each kind with an answer, a refusal or a client that passes the dialog on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ScriptDialogCaseTest,
    ::testing::Values(DialogCase{"AlertTaken", COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, true, true,
                                 true, false, 1, L""},
                      DialogCase{"ConfirmAccepted", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, true,
                                 true, true, false, 1, L""},
                      DialogCase{"ConfirmRefused", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM, true,
                                 true, false, false, 0, L""},
                      DialogCase{"PromptAnswered", COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, true,
                                 true, true, false, 1, L"typed"},
                      DialogCase{"PromptCancelled", COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, true,
                                 true, false, false, 0, L""},
                      DialogCase{"ConfirmLeftToThePlayer", COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM,
                                 true, false, true, true, 1, L""},
                      DialogCase{"NoHandlerPromptKeepsTheProposal",
                                 COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, false, false, true, true,
                                 1, L"proposed"},
                      DialogCase{"NoHandlerAlert", COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT, false,
                                 false, true, true, 1, L""},
                      DialogCase{"BeforeLeavingIsThePlayers",
                                 COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD, true, true, false,
                                 true, 0, L""},
                      DialogCase{"PlayerLeaves", COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD,
                                 false, false, true, true, 1, L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptDialogTest, AfterThreeDialogsTheNextAreAnsweredUnseenForThatBrowserOnly) {
  CefRefPtr<DialogClient> client = new DialogClient();
  auto controller = Make(client.get(), "about:blank");
  WebView& view = *controller->view.get();
  // The three alerts are opened before the queue runs, so they are counted when they open and not
  // when they are answered.
  for (int i = 0; i < 3; ++i) Open(view, COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT);
  platform::fake::DeliverPostedMessages();
  ASSERT_EQ(client->asked.size(), 3u);

  // Within the run: a confirm and a prompt as cancelled, the question before leaving lets the
  // player go; none reaches the client or the player, and none keeps the page waiting.
  auto confirm = Open(view, COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM);
  auto prompt = Open(view, COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT, L"name?", L"proposed");
  auto leave = Open(view, COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD);
  // A load does not lift the limit.
  EXPECT_FALSE(Start(view, L"http://login.example.com/again", 41));
  auto after = Open(view, COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT);
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(client->asked.size(), 3u);
  EXPECT_TRUE(PlayerBox::shown.empty());
  EXPECT_EQ(confirm->accepts, 0);
  EXPECT_EQ(prompt->accepts, 0);
  EXPECT_EQ(prompt->resultText, L"");
  // The question before leaving is accepted where the others are refused, since refusing it would
  // hold the player on a page that keeps opening dialogs.
  EXPECT_EQ(leave->accepts, 1);
  // No deferral was taken for any of the four, so the page goes on as soon as the event returns.
  for (const auto* args : {&confirm, &prompt, &leave, &after}) {
    EXPECT_FALSE((*args)->deferral) << "answered at once";
  }

  // Another browser's pages have a limit of their own.
  CefRefPtr<DialogClient> other = new DialogClient();
  // The count belongs to the browser: a new one starts at zero while the first is still over its
  // limit.
  auto otherController = Make(other.get(), "about:blank");
  Open(*otherController->view.get(), COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT);
  platform::fake::DeliverPostedMessages();
  EXPECT_EQ(other->asked.size(), 1u);

  client->browser->CloseBrowser();
  other->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// Downloads: what a download handler hears, on the engine's file thread.
struct DownloadRecord {
  // The handler works on the file thread while the test reads on the main thread, so both take
  // this lock for the members below.
  std::mutex lock;
  std::string bytes;
  int completions = 0;
  bool released = false;
  // The handler refuses more once it holds this many bytes (0: never).
  std::size_t refuseAfter = 0;
};

class RecordingDownloadHandler final : public CefDownloadHandler, public CefRefCounted {
 public:
  // The record is shared with the client, so it is still there to be read after the handler has
  // been released.
  explicit RecordingDownloadHandler(std::shared_ptr<DownloadRecord> record)
      : record(std::move(record)) {}
  // The release of the handler is itself a result: one released without Complete stands for a
  // failed download, so the destructor notes it.
  ~RecordingDownloadHandler() override {
    std::lock_guard<std::mutex> hold(record->lock);
    record->released = true;
  }
  bool ReceivedData(const void* data, int size) override {
    std::lock_guard<std::mutex> hold(record->lock);
    record->bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    // The bytes are kept before the answer is given. With `refuseAfter` at 2 the four bytes of
    // "part" are all recorded, and then more are refused.
    return record->refuseAfter == 0 || record->bytes.size() < record->refuseAfter;
  }
  void Complete() override {
    std::lock_guard<std::mutex> hold(record->lock);
    // Counted and not just noted, so that a second completion would show.
    ++record->completions;
  }

 private:
  const std::shared_ptr<DownloadRecord> record;
};

class DownloadClient final : public CefClient,
                             public CefLifeSpanHandler,
                             public CefRequestHandler,
                             public CefRefCounted {
 public:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  // Null stands for a client that does not deal with requests at all; `takes` set to false stands
  // for one that is asked and declines.
  CefRefPtr<CefRequestHandler> GetRequestHandler() override {
    return withRequests ? this : nullptr;
  }
  // A popup that shares this client comes through here as well and replaces the browser kept so
  // far.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override { this->browser = browser; }
  bool GetDownloadHandler(CefRefPtr<CefBrowser>, const CefString& mimeType,
                          const CefString& fileName, std::int64_t contentLength,
                          CefRefPtr<CefDownloadHandler>& handler) override {
    // A line reads, for example, "application/pdf report.pdf 11": type, file name and length,
    // where an unknown length is 0.
    asked.push_back(mimeType.ToString() + " " + fileName.ToString() + " " +
                    std::to_string(contentLength));
    if (!takes) return false;
    handler = new RecordingDownloadHandler(record);
    return true;
  }

  bool withRequests = true;
  bool takes = true;
  std::vector<std::string> asked;
  std::shared_ptr<DownloadRecord> record = std::make_shared<DownloadRecord>();
  CefRefPtr<CefBrowser> browser;
};

class DownloadTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    wchar_t temporary[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temporary);
    // The process number keeps test runs that go on at the same time out of each other's folder.
    folder = std::wstring(temporary) + L"velk-webview2-staging-" +
             std::to_wstring(::GetCurrentProcessId());
    engine_webview2::SetDownloadStagingFolder(folder);
  }
  // RemoveDirectoryW removes only an empty folder, so a file left in it would keep the folder in
  // place.
  void TearDown() override {
    ::RemoveDirectoryW(folder.c_str());
    engine_webview2::SetDownloadStagingFolder(std::wstring());
  }

 public:
  // WebView2's part: a page's download starting, proposing `proposed` as its file.
  static ComPtr<DownloadStartingArgs> Begin(WebView& view, const std::wstring& proposed,
                                            INT64 total) {
    auto operation = ComPtr<DownloadOperation>::Adopt(new DownloadOperation());
    operation->uri = L"http://login.example.com/files/report";
    operation->mimeType = L"application/pdf";
    operation->total = total;
    // The path starts as WebView2's proposal. The binding may set another in its handler, so after
    // Begin the operation holds the path really used.
    operation->resultPath = proposed;
    auto args = ComPtr<DownloadStartingArgs>::Adopt(new DownloadStartingArgs(operation));
    EXPECT_TRUE(view.handlers.downloadStarting);
    if (view.handlers.downloadStarting) view.handlers.downloadStarting->Invoke(&view, args.get());
    return args;
  }

  // WebView2 writing more of the file, and telling so.
  static void Write(DownloadOperation& operation, const std::string& bytes) {
    // Opens for appending and creates the file on the first write. The wide sharing lets the
    // binding read the file, and even delete it, while it is being written.
    const HANDLE file = ::CreateFileW(operation.resultPath.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    // The bytes are on disk and the file is closed before the event is raised, so the handler
    // finds everything it is told about.
    ASSERT_TRUE(operation.bytesChanged);
    operation.bytesChanged->Invoke(&operation, nullptr);
  }

  static void End(
      DownloadOperation& operation, COREWEBVIEW2_DOWNLOAD_STATE state,
      COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE) {
    // State and reason are set on the operation first, because the event passes no arguments and
    // the handler has to ask the operation.
    operation.state = state;
    operation.reason = reason;
    ASSERT_TRUE(operation.stateChanged);
    operation.stateChanged->Invoke(&operation, nullptr);
  }

  // Waits until what was posted to the file thread ran, then runs the main thread's tasks.
  static void Settle() {
    std::atomic<bool> done{false};
    // Tasks on the file thread run in the order they were posted, so once this one has run, those
    // posted before it are done. Tasks that these post in turn may still be waiting.
    engine_binding::PostTask(TID_FILE, Task([&] { done = true; }));
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(done);
    // Comes second, because the work on the file thread may have posted its follow-up to the main
    // thread.
    platform::fake::DeliverPostedMessages();
  }

  static bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 protected:
  std::wstring folder;
};

TEST_F(DownloadTest, IsHandledStagedPrivatelyAndHandedOnInOrderAsWebView2WritesIt) {
  CefRefPtr<DownloadClient> client = new DownloadClient();
  auto controller = Make(client.get(), "about:blank");
  auto args = Begin(*controller->view.get(), L"C:\\users\\player\\Downloads\\report.pdf", 11);
  DownloadOperation& operation = *args->operation.get();
  EXPECT_TRUE(args->handled) << "WebView2's download dialog stays hidden";
  EXPECT_FALSE(args->cancelled);
  // The client gets the last part of the proposed path only; where WebView2 would have put the
  // file is not its concern.
  EXPECT_EQ(client->asked, std::vector<std::string>{"application/pdf report.pdf 11"});
  // Never the player's Downloads folder: a staging file of the binding's, which the handler's
  // own file in Documents is made from.
  EXPECT_EQ(operation.resultPath.rfind(folder + L"\\download-", 0), 0u)
      << engine_webview2::Narrow(operation.resultPath);

  // Handed on while the download is still running: the handler has these bytes before the end is
  // known, and no completion yet.
  Write(operation, "hello ");
  Settle();
  {
    std::lock_guard<std::mutex> hold(client->record->lock);
    EXPECT_EQ(client->record->bytes, "hello ");
    EXPECT_EQ(client->record->completions, 0);
  }
  // The last bytes may come with the end alone.
  const std::wstring staging = operation.resultPath;
  // Written past the Write helper on purpose: no event tells of these five bytes, so the binding
  // must read the file to its end when the download completes.
  const HANDLE file = ::CreateFileW(staging.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, "world", 5, &written, nullptr);
  ::CloseHandle(file);
  End(operation, COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
  Settle();
  {
    std::lock_guard<std::mutex> hold(client->record->lock);
    EXPECT_EQ(client->record->bytes, "hello world");
    EXPECT_EQ(client->record->completions, 1);
    // The release comes after Complete, so the handler's life ends with the download and not with
    // the browser.
    EXPECT_TRUE(client->record->released);
  }
  EXPECT_FALSE(Exists(staging)) << "the staging file goes once the download ended";
  EXPECT_FALSE(operation.bytesChanged) << "the binding lets go of the operation";
  EXPECT_FALSE(operation.stateChanged);
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// `refuseAfter` is the size at which the handler declines more, with 0 for never. `cancels` counts
// what the binding did to WebView2's operation, and `completions` what the handler heard.
struct DownloadEndCase {
  const char* name;
  COREWEBVIEW2_DOWNLOAD_STATE state;
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason;
  std::size_t refuseAfter;
  int completions;
  int cancels;  // of WebView2's operation by the binding
  const char* bytes;
};

class DownloadEndTest : public DownloadTest,
                        public ::testing::WithParamInterface<DownloadEndCase> {};

TEST_P(DownloadEndTest, CompletesOnlyWhenWebView2CompletedItAndHandsOnWhatArrived) {
  const DownloadEndCase& c = GetParam();
  CefRefPtr<DownloadClient> client = new DownloadClient();
  client->record->refuseAfter = c.refuseAfter;
  auto controller = Make(client.get(), "about:blank");
  // WebView2 gives a length of -1 when it does not know one.
  auto args = Begin(*controller->view.get(), L"C:\\users\\player\\Downloads\\game.zip", -1);
  EXPECT_EQ(client->asked, std::vector<std::string>{"application/pdf game.zip 0"})
      << "an unknown length is 0";
  DownloadOperation& operation = *args->operation.get();
  const std::wstring staging = operation.resultPath;
  Write(operation, "part");
  Settle();
  // Checked before the end is reported: the binding must cancel by itself as soon as the handler
  // refuses, not in answer to WebView2's end.
  EXPECT_EQ(operation.cancels, c.cancels);
  End(operation, c.state, c.reason);
  Settle();
  {
    std::lock_guard<std::mutex> hold(client->record->lock);
    // Whatever arrived is handed on in every case, including the interrupted ones; the missing
    // Complete tells the handler that it is not the whole file.
    EXPECT_EQ(client->record->bytes, c.bytes);
    EXPECT_EQ(client->record->completions, c.completions);
    EXPECT_TRUE(client->record->released) << "a released handler without Complete is a failure";
  }
  // The staging file goes in each of these endings, so failed downloads do not pile up.
  EXPECT_FALSE(Exists(staging));
  client->browser->CloseBrowser();
  platform::fake::DeliverPostedMessages();
}

// Only the completed state brings a Complete; the interruptions end alike whatever their reason.
// In the refusal row the reason is a cancel by the user, which is how WebView2 reports an
// operation that was cancelled on request.
INSTANTIATE_TEST_SUITE_P(
    Endings, DownloadEndTest,
    ::testing::Values(
        DownloadEndCase{"Completed", COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED,
                        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE, 0, 1, 0, "part"},
        DownloadEndCase{"NetworkFailed", COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED,
                        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED, 0, 0, 0, "part"},
        DownloadEndCase{"DiskFull", COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED,
                        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE, 0, 0, 0, "part"},
        DownloadEndCase{"BrowserProcessEnded", COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED,
                        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_DOWNLOAD_PROCESS_CRASHED, 0, 0, 0,
                        "part"},
        // The handler refusing more stops WebView2, and hears nothing afterwards.
        DownloadEndCase{"HandlerRefused", COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED,
                        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED, 2, 0, 1, "part"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, ADownloadNoClientTakesIsCancelledBeforeAnythingIsWritten) {
  // First a client without a request handler, who cannot be asked, then one who is asked and
  // declines: both must end in the same refusal.
  for (const bool withRequests : {false, true}) {
    CefRefPtr<DownloadClient> client = new DownloadClient();
    client->withRequests = withRequests;
    client->takes = false;
    auto controller = Make(client.get(), "about:blank");
    auto args = Begin(*controller->view.get(), L"C:\\users\\player\\Downloads\\a.exe", 5);
    EXPECT_TRUE(args->handled) << withRequests;
    EXPECT_TRUE(args->cancelled) << withRequests;
    // No staging path was set and no state handler added, so a refused download leaves nothing
    // that would have to be cleaned up.
    EXPECT_EQ(args->pathsSet, 0) << withRequests;
    EXPECT_FALSE(args->operation->stateChanged) << withRequests;
    EXPECT_EQ(client->asked.size(), withRequests ? 1u : 0u);
    client->browser->CloseBrowser();
    platform::fake::DeliverPostedMessages();
  }
}

TEST_F(DownloadTest, StagingLeftoversAreRemovedWhenTheFolderIsSetAndOthersKept) {
  ::CreateDirectoryW(folder.c_str(), nullptr);
  // The names follow the pattern of the binding's staging files; "notes.txt" does not and stands
  // for a file that is none of its business.
  const std::wstring leftover = folder + L"\\download-4242-3";
  const std::wstring inUse = folder + L"\\download-4243-1";
  const std::wstring other = folder + L"\\notes.txt";
  for (const std::wstring* path : {&leftover, &inUse, &other}) {
    const HANDLE file = ::CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
  }
  // Another launcher's download in progress: its writer holds it open without leave to delete.
  const HANDLE writing = ::CreateFileW(inUse.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Without this handle the file would be an ordinary leftover and would be removed, so the check
  // below depends on it being open.
  ASSERT_NE(writing, INVALID_HANDLE_VALUE);
  // Setting the folder is what sets off the clean-up, before any download is made.
  engine_webview2::SetDownloadStagingFolder(folder);
  EXPECT_FALSE(Exists(leftover));
  // Deleting fails because the open handle does not share deletion, and the binding leaves it at
  // that.
  EXPECT_TRUE(Exists(inUse));
  EXPECT_TRUE(Exists(other)) << "only staging files";
  ::CloseHandle(writing);
  ::DeleteFileW(inUse.c_str());
  ::DeleteFileW(other.c_str());
}

// A blank popup's page may start a download before its opener sends it anywhere: it reaches the
// popup's client as a shown browser's does, staged and handed on.
TEST_F(DownloadTest, AHiddenPopupsDownloadGoesToItsClientsHandler) {
  CefRefPtr<DownloadClient> client = new DownloadClient();
  auto controller = Make(client.get(), "about:blank");
  // Kept before the popup is opened, because the client's own member will then name the popup's
  // browser.
  CefRefPtr<CefBrowser> opener = client->browser;
  RequestBlankWindow(*controller->view.get(), L"", true);
  auto hidden = CompleteHiddenView();
  platform::fake::DeliverPostedMessages();
  // Shows that `browser` has changed over to the popup; the close further down relies on it.
  ASSERT_TRUE(client->browser && client->browser->IsPopup()) << "the popup shares the client";
  auto args = Begin(*hidden->view.get(), L"C:\\users\\player\\Downloads\\report.pdf", 3);
  EXPECT_TRUE(args->handled) << "WebView2's download dialog never shows";
  ASSERT_FALSE(args->cancelled);
  EXPECT_EQ(client->asked, std::vector<std::string>{"application/pdf report.pdf 3"});
  // The queue is not run between the write and the end, so the bytes and the completion are worked
  // off together and must still arrive in order.
  Write(*args->operation.get(), "pdf");
  End(*args->operation.get(), COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
  Settle();
  {
    std::lock_guard<std::mutex> hold(client->record->lock);
    EXPECT_EQ(client->record->bytes, "pdf");
    EXPECT_EQ(client->record->completions, 1);
  }
  // Popup and opener are closed separately, since the popup is a browser in its own right.
  client->browser->CloseBrowser();
  opener->CloseBrowser();
  platform::fake::DeliverPostedMessages();
  EXPECT_TRUE(hidden->closed);
  EXPECT_EQ(engine_webview2::HiddenPopupCount(), 0u);
}

// Both kinds of slash separate folders, and a path without one is a name already. A path that ends
// in a separator has no last part, so its name is empty.
TEST(DownloadNameTest, IsTheLastPartOfWebView2sProposedPath) {
  EXPECT_EQ(engine_webview2::FileNameOf(L"C:\\Users\\p\\Downloads\\report.pdf"), L"report.pdf");
  EXPECT_EQ(engine_webview2::FileNameOf(L"C:/Users/p/a b.zip"), L"a b.zip");
  EXPECT_EQ(engine_webview2::FileNameOf(L"plain.txt"), L"plain.txt");
  EXPECT_EQ(engine_webview2::FileNameOf(L"C:\\folder\\"), L"");
}

// The launcher's own download handler behind the binding: the file is named in the Documents
// folder by the launcher's rule, under its companion name until it is complete.
class LauncherDownloadTest : public LauncherClientTest {
 protected:
  void SetUp() override {
    LauncherClientTest::SetUp();
    wchar_t temporary[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temporary);
    // A tree of its own for each process, with the staging folder beside Documents, so the test
    // never touches the player's real Documents folder.
    base = std::wstring(temporary) + L"velk-webview2-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(base.c_str(), nullptr);
    documents = base + L"\\Documents";
    ::CreateDirectoryW(documents.c_str(), nullptr);
    engine_webview2::SetDownloadStagingFolder(base + L"\\staging");
    // The launcher's handler asks the platform for the Documents folder, and the fake answers with
    // this one. The platform takes it in narrow characters.
    platform::fake::SetDocumentsFolder(engine_webview2::Narrow(documents));
  }
  void TearDown() override {
    // The files have to go before their folders, which can be removed only when empty, and the
    // inner folders before the base.
    for (const wchar_t* name : {L"\\report.pdf", L"\\report (1).pdf", L"\\report.pdf.part"}) {
      ::DeleteFileW((documents + name).c_str());
    }
    ::RemoveDirectoryW(documents.c_str());
    ::RemoveDirectoryW((base + L"\\staging").c_str());
    ::RemoveDirectoryW(base.c_str());
    engine_webview2::SetDownloadStagingFolder(std::wstring());
  }

  static std::string Read(const std::wstring& path) {
    // The handler still writes the companion.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing file gives a text of its own, so a failing comparison tells it from an empty file.
    if (file == INVALID_HANDLE_VALUE) return "(none)";
    char buffer[256];
    DWORD read = 0;
    ::ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    ::CloseHandle(file);
    return std::string(buffer, read);
  }

  // The handler's own writes are file-thread tasks posted from the binding's.
  static void SettleTwice() {
    // One round is not enough: the binding's tasks on the file thread post the handler's writes
    // behind the marker of the first round, and only the marker of the second comes after them.
    DownloadTest::Settle();
    DownloadTest::Settle();
  }

  std::wstring base;
  std::wstring documents;
};

TEST_F(LauncherDownloadTest, GoesToDocumentsUnderItsCompanionNameThenItsOwnNeverOverwriting) {
  // The same name is proposed twice. The first round leaves "report.pdf" in place, so the second
  // has to settle on "report (1).pdf".
  for (const char* expected : {"report.pdf", "report (1).pdf"}) {
    auto args = DownloadTest::Begin(*controller->view.get(),
                                    L"C:\\users\\player\\Downloads\\report.pdf", 10);
    DownloadOperation& operation = *args->operation.get();
    ASSERT_FALSE(args->cancelled);
    DownloadTest::Write(operation, "first");
    SettleTwice();
    const std::wstring finalPath = documents + L"\\" + engine_webview2::Widen(expected);
    EXPECT_FALSE(DownloadTest::Exists(finalPath)) << expected << ": nothing before it is complete";
    // While the download runs its bytes are in the companion, so nobody can take an unfinished
    // file for a finished one.
    EXPECT_EQ(Read(finalPath + L".part"), "first") << expected;
    DownloadTest::Write(operation, "-last");
    DownloadTest::End(operation, COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
    SettleTwice();
    EXPECT_EQ(Read(finalPath), "first-last") << expected;
    // The companion is gone and the whole content stands under the final name.
    EXPECT_FALSE(DownloadTest::Exists(finalPath + L".part")) << expected;
  }
}

// A blank popup of the launcher's own client, waiting for its opener: its page's script dialogs
// are the binding's, under a limit of the popup's own, and its downloads are the popup client's
// to take, which takes none, as on Linux.
class WaitingPopupPagesTest : public LauncherDownloadTest {
 protected:
  void SetUp() override {
    LauncherDownloadTest::SetUp();
    PlayerBox::shown.clear();
    PlayerBox::owners.clear();
    PlayerBox::accepts = true;
    engine_webview2::UseNativeScriptDialog(&PlayerBox::Answer);
    // The popup is opened without a click and never sent anywhere, so each test starts with a
    // hidden view that is still waiting.
    RequestBlankWindow(*controller->view.get(), L"", false);
    hidden = CompleteHiddenView();
    platform::fake::DeliverPostedMessages();
  }
  void TearDown() override {
    engine_webview2::UseNativeScriptDialog(nullptr);
    // Runs the closes still under way before the count of hidden views is taken, and before the
    // base removes the folders.
    platform::fake::DeliverPostedMessages();
    EXPECT_EQ(engine_webview2::HiddenPopupCount(), 0u);
    LauncherDownloadTest::TearDown();
  }

  // Takes the handler apart from the view, because the late dialog is sent through a handler kept
  // from before the close, when the view itself no longer offers one.
  static ComPtr<ScriptDialogArgs> Dialog(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                         WebView& view, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind) {
    auto args = ComPtr<ScriptDialogArgs>::Adopt(new ScriptDialogArgs());
    args->uri = L"about:blank";
    args->kind = kind;
    args->message = L"支付";
    EXPECT_TRUE(handler) << "the hidden view answers script dialogs";
    if (handler) handler->Invoke(&view, args.get());
    return args;
  }

  ComPtr<Controller> hidden;
};

TEST_F(WaitingPopupPagesTest, DialogsAreLimitedOverTheHostWindowAndDownloadsAreRefused) {
  ASSERT_FALSE(hidden->closed);
  WebView& popup = *hidden->view.get();
  EXPECT_FALSE(popup.settings->scriptDialogs) << "WebView2's own dialogs are off";
  std::vector<ComPtr<ScriptDialogArgs>> dialogs;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 4; ++i) {
    dialogs.push_back(Dialog(popup.handlers.scriptDialogOpening.get(), popup,
                             COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT));
  }
  platform::fake::DeliverPostedMessages();
  ::testing::internal::GetCapturedStderr();
  // Four alerts were opened and three shown: the popup has a limit of three as a shown browser
  // has, counted for itself.
  ASSERT_EQ(PlayerBox::shown.size(), 3u) << "the launcher's client leaves them to the player";
  for (HWND owner : PlayerBox::owners) {
    // The box belongs to the host window, since the popup's own view is never shown and could not
    // carry one.
    EXPECT_EQ(owner, platform::win32::NativeWindow(HOST_WINDOW_NUMBER));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dialogs[i]->accepts, 1) << "dialog " << i;
  EXPECT_FALSE(dialogs[3]->deferral) << "the fourth is answered unseen";

  auto download = DownloadTest::Begin(popup, L"C:\\users\\player\\Downloads\\report.pdf", 10);
  EXPECT_TRUE(download->handled) << "WebView2's download dialog never shows";
  EXPECT_TRUE(download->cancelled) << "a popup's client takes no download";
  // No companion file in Documents: the download was refused before anything was written.
  EXPECT_FALSE(DownloadTest::Exists(documents + L"\\report.pdf.part"));
  platform::fake::DeliverPostedMessages();
  EXPECT_FALSE(hidden->closed) << "the popup still waits for its opener";

  // Events WebView2 had under way when the opener closed the popup reach no client.
  ComPtr<ICoreWebView2ScriptDialogOpeningEventHandler> dialogHandler =
      popup.handlers.scriptDialogOpening;
  // Holding references to both handlers keeps them alive after the view has given them up, as
  // WebView2 would while a call is on its way.
  ComPtr<ICoreWebView2DownloadStartingEventHandler> downloadHandler =
      popup.handlers.downloadStarting;
  ASSERT_TRUE(popup.handlers.windowCloseRequested);
  popup.handlers.windowCloseRequested->Invoke(&popup, nullptr);
  platform::fake::DeliverPostedMessages();
  ASSERT_TRUE(hidden->closed);
  PlayerBox::shown.clear();
  auto late = Dialog(dialogHandler.get(), popup, COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM);
  platform::fake::DeliverPostedMessages();
  EXPECT_TRUE(PlayerBox::shown.empty());
  // The late confirm is answered as cancelled and without a deferral, so neither a player nor a
  // closed popup is left with an open question.
  EXPECT_EQ(late->accepts, 0);
  EXPECT_FALSE(late->deferral);
  // Put together by hand, because Begin takes the handler from the view, and after the close the
  // kept one has to be used.
  auto operation = ComPtr<DownloadOperation>::Adopt(new DownloadOperation());
  operation->resultPath = L"C:\\users\\player\\Downloads\\late.pdf";
  auto lateDownload = ComPtr<DownloadStartingArgs>::Adopt(new DownloadStartingArgs(operation));
  ASSERT_TRUE(downloadHandler);
  downloadHandler->Invoke(&popup, lateDownload.get());
  // Still handled and cancelled, though nobody is left to ask: otherwise WebView2 would show its
  // own dialog or save the file.
  EXPECT_TRUE(lateDownload->handled);
  EXPECT_TRUE(lateDownload->cancelled);
}

}  // namespace
