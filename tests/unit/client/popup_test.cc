// Popups: which addresses may reach the desktop or are blank, how the browser client sets a popup
// up, the popup client that sends the address on and closes the popup, and the guard that keeps
// a flood of popups from the desktop.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "client/client_handler.h"
#include "client/client_popup_handler.h"
#include "client/popup_address.h"
#include "client/popup_flood_guard.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {

using fake_engine::FakeBrowser;
using fake_engine::FakeRequest;
using namespace platform;

TEST(PopupAddressTest, BlankIsEmptyOrAboutBlankInAnyCase) {
  for (const std::string url : {"", "about:blank", "ABOUT:BLANK", "About:Blank"}) {
    EXPECT_TRUE(IsBlankAddress(url)) << url;
  }
  // The match covers the whole string: a fragment, a query, a leading space, one letter fewer or
  // two letters' worth of other text each make the address not blank. Trimming the input or
  // comparing just a prefix would fail here.
  for (const std::string url : {"about:blank#x", "about:blank?x", " about:blank", "about:blan",
                                "about:config", "http://example.com/", "about:blankx"}) {
    EXPECT_FALSE(IsBlankAddress(url)) << url;
  }
}

TEST(PopupAddressTest, OnlyWebSchemesMayReachTheDesktop) {
  struct Case {
    std::string url;
    std::optional<std::string> scheme;
    bool opens;
  };
  // Schemes come back in lower case, so "HtTp" reads as "http", and they are compared whole:
  // "httpx" and "shttp" contain "http" and are still refused. Digits, "+", "-" and "." may occur
  // inside a scheme, as in "velk-game+x.1", but "1http" shows that a digit may not start one. A
  // drive path does parse: "C:" gives the one-letter scheme "c".
  const Case cases[] = {
      {"http://www.example.com/news?id=1", "http", true},
      {"https://pay.example.com/", "https", true},
      {"HTTPS://pay.example.com/", "https", true},
      {"HtTp://www.example.com/", "http", true},
      {"file:///etc/passwd", "file", false},
      {"FILE:///etc/passwd", "file", false},
      {"javascript:alert(1)", "javascript", false},
      {"data:text/html,<b>x</b>", "data", false},
      {"smb://server/share", "smb", false},
      {"velk-game+x.1://run", "velk-game+x.1", false},
      {"httpx://example.com/", "httpx", false},
      {"http+unix://socket/", "http+unix", false},
      {"shttp://example.com/", "shttp", false},
      {"mailto:someone@example.com", "mailto", false},
      // Text that only looks like a web address is no scheme at all.
      {"/etc/passwd", std::nullopt, false},
      {"./http://example.com/", std::nullopt, false},
      {"C:\\Windows\\system32", "c", false},
      {" http://example.com/", std::nullopt, false},
      {"\thttps://example.com/", std::nullopt, false},
      {"ht tp://example.com/", std::nullopt, false},
      {"1http://example.com/", std::nullopt, false},
      {"http", std::nullopt, false},
      {"https//example.com/", std::nullopt, false},
      {"://example.com/", std::nullopt, false},
      {"", std::nullopt, false},
      // A scheme is never read past the first colon.
      {"file:http://example.com/", "file", false},
      {"h\xC3\xA9ttp://example.com/", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseScheme(c.url), c.scheme) << c.url;
    EXPECT_EQ(MayOpenOnDesktop(c.url), c.opens) << c.url;
  }
}

class PopupHandlerTest : public ::testing::Test {
 protected:
  // The opened addresses and the delayed tasks are kept by the fakes, not by the fixture, so
  // without these resets one test would count what another left behind.
  void SetUp() override {
    fake::Reset();
    fake_engine::Reset();
  }

  // A popup client for a popup that the page asked to open `url`, with a flood guard and a
  // waiting list of its own.
  CefRefPtr<ClientPopupHandler> PopupClient(CefRefPtr<CefBrowser> parent,
                                            const std::string& url = "http://a.example/",
                                            bool playerOpened = false) {
    return new ClientPopupHandler(std::move(parent), {url, playerOpened},
                                  std::make_shared<PopupFloodGuard>(), waiting);
  }

  std::shared_ptr<PopupWaitingList> waiting = std::make_shared<PopupWaitingList>();

  // Plays the engine starting a navigation in the popup. The browser is read from the fixture at
  // each call, so a test that assigns popupBrowser beforehand decides which browser gets closed. A
  // true result cancels the navigation, which keeps the page from loading in the popup.
  bool Browse(ClientPopupHandler& popupClient, const std::string& url) {
    return popupClient.OnBeforeBrowse(popupBrowser.get(), nullptr, new FakeRequest(url),
                                      CefNavigationType::LinkClicked, false);
  }

  CefRefPtr<FakeBrowser> parent = new FakeBrowser(7002);
  CefRefPtr<FakeBrowser> popupBrowser = new FakeBrowser(7010, true);
};

TEST_F(PopupHandlerTest, AnswersOnlyForNavigations) {
  CefRefPtr<ClientPopupHandler> popupClient = PopupClient(parent);
  // Later counts are compared with this one, so the test depends on what the getters add and not
  // on how many references exist at the start.
  const int before = popupClient->GetRefCt();
  {
    // The getter hands out a counted reference to the client itself: the count rises by one inside
    // this block and falls back when the block ends. The dynamic_cast leads back to the full
    // object, because a pointer to one of several base classes need not hold the same address as
    // the object.
    CefRefPtr<CefRequestHandler> request = popupClient->GetRequestHandler();
    EXPECT_EQ(dynamic_cast<ClientPopupHandler*>(request.get()), popupClient.get());
    EXPECT_EQ(popupClient->GetRefCt(), before + 1);
  }
  EXPECT_EQ(popupClient->GetRefCt(), before);
  {
    CefRefPtr<CefLifeSpanHandler> life = popupClient->GetLifeSpanHandler();
    EXPECT_EQ(dynamic_cast<ClientPopupHandler*>(life.get()), popupClient.get());
  }
  // A null handler leaves these matters to the engine's default behaviour. The count is checked
  // again afterwards, so a getter that took a reference and still returned null would be noticed.
  EXPECT_EQ(popupClient->GetLoadHandler(), nullptr);
  EXPECT_EQ(popupClient->GetDisplayHandler(), nullptr);
  EXPECT_EQ(popupClient->GetFocusHandler(), nullptr);
  EXPECT_EQ(popupClient->GetKeyboardHandler(), nullptr);
  EXPECT_EQ(popupClient->GetMenuHandler(), nullptr);
  EXPECT_EQ(popupClient->GetPrintHandler(), nullptr);
  EXPECT_EQ(popupClient->GetFindHandler(), nullptr);
  EXPECT_EQ(popupClient->GetJSDialogHandler(), nullptr);
  EXPECT_EQ(popupClient->GetV8ContextHandler(), nullptr);
  EXPECT_EQ(popupClient->GetRenderHandler(), nullptr);
  EXPECT_EQ(popupClient->GetDragHandler(), nullptr);
  EXPECT_EQ(popupClient->GetRefCt(), before);
}

TEST_F(PopupHandlerTest, SendsWebAddressesToTheDesktopAndClosesThePopupAlways) {
  struct Case {
    std::string url;
    bool opens;
  };
  const Case cases[] = {
      {"http://www.example.com/news?id=1&lang=en", true},
      {"HTTPS://pay.example.com/charge", true},
      {"https://www.example.com/\xE5\x8B\x87", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(document.cookie)", false},
      {"data:text/html,hello", false},
      {"smb://server/share", false},
      {"velk-game://run?x=1", false},
      {"/usr/bin/xterm", false},
      {"about:blank#top", false},
  };
  for (const Case& c : cases) {
    fake::Reset();
    CefRefPtr<FakeBrowser> popup = new FakeBrowser(7010, true);
    popupBrowser = popup;
    CefRefPtr<ClientPopupHandler> popupClient = PopupClient(parent);
    EXPECT_TRUE(Browse(*popupClient, c.url)) << c.url;
    const auto opened = fake::OpenedAddresses();
    if (c.opens) {
      ASSERT_EQ(opened.size(), 1u) << c.url;
      EXPECT_EQ(opened[0], c.url);
    } else {
      EXPECT_TRUE(opened.empty()) << c.url;
    }
    EXPECT_EQ(popup->closeBrowserCalls, 1) << c.url;
    EXPECT_EQ(parent->closeBrowserCalls, 0) << "the main browser is never closed";
  }
}

TEST_F(PopupHandlerTest, ARefusedAddressStillClosesThePopup) {
  // The fake desktop still records the attempt but reports failure. One recorded address therefore
  // means one try without a retry, and the close must not depend on the result.
  fake::SetShellOpenResult(false);
  CefRefPtr<ClientPopupHandler> popupClient = PopupClient(parent);
  EXPECT_TRUE(Browse(*popupClient, "http://www.example.com/"));
  EXPECT_EQ(fake::OpenedAddresses().size(), 1u);
  EXPECT_EQ(popupBrowser->closeBrowserCalls, 1);
}

// The engine may ask about a popup again before it has closed: each time the close is asked for
// again, but only the first address reaches the desktop.
TEST_F(PopupHandlerTest, OnlyTheFirstNavigationReachesTheDesktop) {
  CefRefPtr<ClientPopupHandler> popupClient = PopupClient(parent);
  EXPECT_TRUE(Browse(*popupClient, "http://www.example.com/first"));
  EXPECT_TRUE(popupClient->OnBeforeBrowse(popupBrowser.get(), nullptr,
                                          new FakeRequest("https://www.example.com/second"),
                                          CefNavigationType::Other, true));
  EXPECT_TRUE(Browse(*popupClient, "about:blank")) << "a closing popup loads nothing";
  EXPECT_EQ(fake::OpenedAddresses(), std::vector<std::string>{"http://www.example.com/first"});
  EXPECT_EQ(popupBrowser->closeBrowserCalls, 3);
}

TEST_F(PopupHandlerTest, HoldsTheMainBrowserOnlyUntilTheFirstNavigation) {
  // The count with no popup client around. Holding the main browser longer than needed would keep
  // it alive through a popup, so the count must be back here right after the first navigation.
  const int alone = parent->GetRefCt();
  {
    CefRefPtr<ClientPopupHandler> popupClient = PopupClient(parent);
    EXPECT_EQ(parent->GetRefCt(), alone + 1);
    Browse(*popupClient, "http://www.example.com/");
    EXPECT_EQ(parent->GetRefCt(), alone);
    Browse(*popupClient, "http://www.example.com/again");
    EXPECT_EQ(parent->GetRefCt(), alone) << "a second navigation finds nothing to release";
  }
  EXPECT_EQ(parent->GetRefCt(), alone) << "the destructor finds nothing to release";

  // A popup client that never saw a navigation lets go when it is destroyed.
  { CefRefPtr<ClientPopupHandler> unused = PopupClient(parent); }
  EXPECT_EQ(parent->GetRefCt(), alone);

  // The main browser may be null, as for a popup requested before one exists, and the release at
  // the first navigation has to cope with that.
  CefRefPtr<ClientPopupHandler> orphan = PopupClient(nullptr);
  EXPECT_TRUE(Browse(*orphan, "http://www.example.com/"));
}

// A blank popup that its opener writes into could open windows of its own, which the engine
// would show; each is refused, whatever its address, and nothing else is touched.
TEST_F(PopupHandlerTest, APopupOfAPopupIsNeverOpened) {
  CefRefPtr<ClientPopupHandler> popupClient = PopupClient(parent);
  for (const std::string url :
       {"http://www.example.com/", "about:blank", "", "chrome-devtools://devtools/devtools.html"}) {
    CefWindowInfo windowInfo;
    windowInfo.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    CefRefPtr<CefClient> client = popupClient.get();
    CefBrowserSettings settings;
    // True refuses the popup, whereas the browser client answers false to let its hidden popups be
    // created. On refusal the in-out arguments stay as they were: WS_VISIBLE is still set and the
    // client is still the one proposed.
    EXPECT_TRUE(popupClient->OnBeforePopup(popupBrowser.get(), CefPopupFeatures(), windowInfo,
                                           CefString(url), client, settings))
        << url;
    EXPECT_EQ(windowInfo.style, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(client, popupClient) << url;
  }
  EXPECT_TRUE(fake::OpenedAddresses().empty());
  EXPECT_EQ(popupBrowser->closeBrowserCalls, 0);
}

// The browser client's side: which popups are set up as hidden popups with a client of their own.
class BeforePopupTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }

  // What OnBeforePopup answered and what it left in its in-out arguments, gathered so that each
  // test can check the parts it cares about.
  struct Outcome {
    bool result;
    std::uint32_t style;
    std::uint32_t exStyle;
    CefRefPtr<CefClient> client;
  };

  // Plays the engine asking the browser client about a popup. The position, size and settings hold
  // values other than their defaults, so the checks after the call would show it if the handler
  // reset a structure instead of changing the one style bit.
  Outcome Popup(const std::string& url, std::uint32_t style) {
    CefWindowInfo windowInfo;
    windowInfo.style = style;
    windowInfo.ex_style = WS_EX_TOOLWINDOW;
    windowInfo.x = 10;
    windowInfo.width = 300;
    // A local copy, because the handler replaces the client it is given. The fixture's proposed
    // client stays in place for the next call.
    CefRefPtr<CefClient> client = proposed;
    CefBrowserSettings settings;
    settings.history_disabled = true;
    const bool result = handler->OnBeforePopup(opener.get(), CefPopupFeatures(), windowInfo,
                                               CefString(url), client, settings);
    EXPECT_EQ(windowInfo.x, 10);
    EXPECT_EQ(windowInfo.width, 300);
    EXPECT_TRUE(settings.history_disabled);
    EXPECT_FALSE(settings.drag_drop_disabled);
    // The local client goes away on return and leaves the Outcome as the holder of the popup
    // client, which the reference count of 1 expected by a later test relies on.
    return {result, windowInfo.style, windowInfo.ex_style, client};
  }

  CefRefPtr<ClientHandler> handler = new ClientHandler();
  // The client the engine proposes for a popup: the opener's own.
  CefRefPtr<CefClient> proposed = handler.get();
  CefRefPtr<FakeBrowser> mainBrowser = new FakeBrowser(7002);
  // The browser whose page asks for the popup. It is the main browser unless a test puts another
  // one here.
  CefRefPtr<FakeBrowser> opener = mainBrowser;
};

// The engine's developer tools never arrive as a page's popup, so an address that names them is a
// popup like any other.
TEST_F(BeforePopupTest, EveryPopupIsHiddenWithAPopupClientOfItsOwn) {
  struct Case {
    std::string url;
    std::uint32_t style;
  };
  const Case cases[] = {
      {"http://www.example.com/", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE},
      {"Chrome-DevTools://devtools/", WS_POPUP | WS_VISIBLE},
      {"chrome-devtools://devtools/devtools.html", WS_OVERLAPPEDWINDOW | WS_VISIBLE},
      {"http://127.0.0.1:9222/devtools.html?page=chrome-devtools:1",
       WS_OVERLAPPEDWINDOW | WS_VISIBLE},
      {"javascript:alert(1)", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS},
      {"", WS_POPUP},
      {"about:blank", 0xFFFFFFFFu},
  };
  // This call makes mainBrowser the main browser of the handler. The handler's own count is taken
  // after it, so that it covers the test's lasting references and nothing from the loop.
  handler->OnAfterCreated(mainBrowser.get());
  const int handlerCount = handler->GetRefCt();
  for (const Case& c : cases) {
    const Outcome outcome = Popup(c.url, c.style);
    EXPECT_FALSE(outcome.result) << c.url;
    // Exactly one bit is cleared: WS_POPUP | WS_VISIBLE becomes WS_POPUP, a style without
    // WS_VISIBLE stays the same, and the row with all bits set keeps the other 31.
    EXPECT_EQ(outcome.style, c.style & ~WS_VISIBLE) << c.url;
    EXPECT_EQ(outcome.exStyle, WS_EX_TOOLWINDOW);
    ASSERT_NE(outcome.client, nullptr);
    EXPECT_NE(dynamic_cast<ClientPopupHandler*>(outcome.client.get()), nullptr) << c.url;
    EXPECT_EQ(outcome.client->GetRefCt(), 1) << "only the client argument holds it";
    // The local copy of the proposed client took a reference. If replacing it did not give that
    // reference back, the count would climb by one with each row.
    EXPECT_EQ(handler->GetRefCt(), handlerCount) << "the proposed client was released";
  }
  EXPECT_TRUE(fake::OpenedAddresses().empty()) << "nothing opens before the first navigation";
}

TEST_F(BeforePopupTest, ThePopupClientHoldsTheMainBrowserNotTheOpener) {
  CefRefPtr<FakeBrowser> frameOpener = new FakeBrowser(7003);
  opener = frameOpener;
  // The main browser has to be announced before the popup is requested, because the popup client
  // takes its reference during OnBeforePopup. The counts below are read after this call, so they
  // leave out whatever the handler itself holds.
  handler->OnAfterCreated(mainBrowser.get());
  const int mainCount = mainBrowser->GetRefCt();
  const int openerCount = frameOpener->GetRefCt();
  Outcome outcome = Popup("http://www.example.com/", WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(mainBrowser->GetRefCt(), mainCount + 1);
  EXPECT_EQ(frameOpener->GetRefCt(), openerCount) << "the opener is only released";

  CefRefPtr<FakeBrowser> popup = new FakeBrowser(7010, true);
  // The navigation goes through the CefClient interface, as the engine would do it, and so also
  // shows that the client left in the argument is ready for use.
  CefRefPtr<CefRequestHandler> requests = outcome.client->GetRequestHandler();
  ASSERT_NE(requests, nullptr);
  EXPECT_TRUE(requests->OnBeforeBrowse(popup.get(), nullptr,
                                       new FakeRequest("http://www.example.com/"),
                                       CefNavigationType::LinkClicked, false));
  // The first navigation gives the main browser back even though outcome.client is still alive.
  EXPECT_EQ(mainBrowser->GetRefCt(), mainCount);
  EXPECT_EQ(popup->closeBrowserCalls, 1);
  EXPECT_EQ(mainBrowser->closeBrowserCalls, 0);
  EXPECT_EQ(fake::OpenedAddresses(), std::vector<std::string>{"http://www.example.com/"});
}

TEST_F(BeforePopupTest, APopupBeforeAnyMainBrowserStillGetsItsClient) {
  // OnAfterCreated was not called, so there is no main browser to hand over. The popup is set up
  // the same way all the same.
  const Outcome outcome = Popup("https://www.example.com/", WS_POPUP | WS_VISIBLE);
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(outcome.style, WS_POPUP);
  EXPECT_NE(dynamic_cast<ClientPopupHandler*>(outcome.client.get()), nullptr);
}

// When each popup is closed: at once for an address that is never handed on, and otherwise at its
// first navigation to an address; time alone closes none.
TEST_F(PopupHandlerTest, APopupIsClosedAtOnceOnlyWhenItsAddressIsNeverHandedOn) {
  struct Case {
    std::string url;
    bool closedAtOnce;
  };
  const Case cases[] = {
      {"file:///etc/passwd", true},
      {"javascript:void(0)", true},
      {"data:text/html,x", true},
      {"chrome-devtools://devtools/devtools.html", true},
      {"C:/x", true},
      {"smb://host/share", true},
      {"about:blank#x", true},
      {"http://a.example/", false},
      {"HTTPS://a.example/", false},
      {"", false},
      {"about:blank", false},
  };
  for (const Case& c : cases) {
    fake_engine::Reset();
    CefRefPtr<FakeBrowser> popup = new FakeBrowser(7010, true);
    CefRefPtr<ClientPopupHandler> popupClient = PopupClient(parent, c.url);
    popupClient->OnAfterCreated(popup.get());
    EXPECT_EQ(popup->closeBrowserCalls, c.closedAtOnce ? 1 : 0) << c.url;
    EXPECT_EQ(waiting->Count(), c.closedAtOnce ? 0u : 1u) << c.url;
    EXPECT_TRUE(fake_engine::DelayedTasks().empty()) << "no time limit for " << c.url;
    popupClient->OnBeforeClose(popup.get());
    EXPECT_EQ(waiting->Count(), 0u) << c.url;
    EXPECT_EQ(parent->closeBrowserCalls, 0);
  }
  EXPECT_TRUE(fake::OpenedAddresses().empty());
}

// window.open('about:blank') makes the engine load its blank page into the popup, which is no
// navigation of the opener's: the popup waits, and the address its opener sends it to later is
// handed on once.
TEST_F(PopupHandlerTest, ABlankPopupWaitsForTheAddressItsOpenerSendsItTo) {
  for (const std::string opened : {"", "about:blank", "ABOUT:BLANK"}) {
    fake::Reset();
    CefRefPtr<FakeBrowser> popup = new FakeBrowser(7010, true);
    popupBrowser = popup;
    const int alone = parent->GetRefCt();
    CefRefPtr<ClientPopupHandler> popupClient = PopupClient(parent, opened);
    popupClient->OnAfterCreated(popup.get());
    EXPECT_FALSE(Browse(*popupClient, "about:blank")) << "the engine's blank page, for " << opened;
    EXPECT_FALSE(Browse(*popupClient, "")) << opened;
    EXPECT_EQ(popup->closeBrowserCalls, 0) << opened;
    EXPECT_EQ(waiting->Count(), 1u);
    EXPECT_EQ(parent->GetRefCt(), alone + 1);
    EXPECT_TRUE(Browse(*popupClient, "https://pay.example/charge?order=1"));
    EXPECT_EQ(fake::OpenedAddresses(),
              std::vector<std::string>{"https://pay.example/charge?order=1"});
    EXPECT_EQ(popup->closeBrowserCalls, 1);
    EXPECT_EQ(waiting->Count(), 0u) << "a popup sent on no longer waits";
    EXPECT_EQ(parent->GetRefCt(), alone);
  }
}

// Blank popups that their opener never sends anywhere: at most the limit's number wait, the
// oldest going first, and a popup that goes by itself makes room.
TEST_F(PopupHandlerTest, AtMostAFewPopupsWaitAndTheOldestGoesFirst) {
  std::vector<CefRefPtr<FakeBrowser>> popups;
  std::vector<CefRefPtr<ClientPopupHandler>> clients;
  for (std::size_t i = 0; i < POPUP_WAITING_LIMIT + 2; ++i) {
    popups.push_back(new FakeBrowser(8000 + static_cast<int>(i), true));
    clients.push_back(PopupClient(parent, ""));
    clients.back()->OnAfterCreated(popups.back().get());
  }
  EXPECT_EQ(waiting->Count(), POPUP_WAITING_LIMIT);
  for (std::size_t i = 0; i < popups.size(); ++i) {
    EXPECT_EQ(popups[i]->closeBrowserCalls, i < 2 ? 1 : 0) << i;
  }
  // The closed ones are gone from the list already; their close changes nothing.
  clients[0]->OnBeforeClose(popups[0].get());
  EXPECT_EQ(waiting->Count(), POPUP_WAITING_LIMIT);
  // The opener closes one that waits: there is room again, and the next popup closes none.
  clients[3]->OnBeforeClose(popups[3].get());
  EXPECT_EQ(waiting->Count(), POPUP_WAITING_LIMIT - 1);
  CefRefPtr<FakeBrowser> next = new FakeBrowser(8100, true);
  CefRefPtr<ClientPopupHandler> nextClient = PopupClient(parent, "about:blank");
  nextClient->OnAfterCreated(next.get());
  EXPECT_EQ(waiting->Count(), POPUP_WAITING_LIMIT);
  for (std::size_t i = 2; i < popups.size(); ++i) EXPECT_EQ(popups[i]->closeBrowserCalls, 0) << i;
  EXPECT_TRUE(fake::OpenedAddresses().empty());
  // The list holds each waiting browser until it leaves, and no longer.
  for (std::size_t i = 0; i < clients.size(); ++i) clients[i]->OnBeforeClose(popups[i].get());
  nextClient->OnBeforeClose(next.get());
  EXPECT_EQ(waiting->Count(), 0u);
  for (const auto& popup : popups) EXPECT_EQ(popup->GetRefCt(), 1);
}

// Every popup of one browser client shares one guard: a burst of popups reaches the desktop only
// the limit's number of times, and each is closed all the same.
TEST_F(PopupHandlerTest, ABurstOfPopupsReachesTheDesktopOnlyTheLimitsNumberOfTimes) {
  CefRefPtr<ClientHandler> handler = new ClientHandler();
  handler->OnAfterCreated(parent.get());
  std::vector<CefRefPtr<FakeBrowser>> popups;
  // Each popup gets a client of its own, yet the guard belongs to the browser client, so the count
  // runs across all 500. The guard uses the real clock here, and the popups follow each other far
  // too quickly for a quiet window to end the flood.
  for (int i = 0; i < 500; ++i) {
    CefWindowInfo windowInfo;
    CefRefPtr<CefClient> client = handler.get();
    CefBrowserSettings settings;
    const std::string url = "http://a.example/" + std::to_string(i);
    handler->OnBeforePopup(parent.get(), CefPopupFeatures(), windowInfo, CefString(url), client,
                           settings);
    popups.push_back(new FakeBrowser(8000 + i, true));
    // By now client is the popup client that OnBeforePopup put in place of the browser client, so
    // this navigation reaches the shared guard.
    client->GetRequestHandler()->OnBeforeBrowse(popups.back().get(), nullptr, new FakeRequest(url),
                                                CefNavigationType::Other, false);
  }
  EXPECT_EQ(
      fake::OpenedAddresses(),
      (std::vector<std::string>{"http://a.example/0", "http://a.example/1", "http://a.example/2"}));
  for (const auto& popup : popups) EXPECT_EQ(popup->closeBrowserCalls, 1);
}

// A popup that the engine says the player's own action opened is the player's: it reaches the
// desktop in the middle of a flood, and does not use up what the guard allows the page.
TEST_F(PopupHandlerTest, ThePlayersOwnPopupsPassTheFloodGuardAndDoNotCount) {
  CefRefPtr<ClientHandler> handler = new ClientHandler();
  handler->OnAfterCreated(parent.get());
  auto open = [&](const std::string& url, bool player) {
    CefWindowInfo windowInfo;
    CefRefPtr<CefClient> client = handler.get();
    CefBrowserSettings settings;
    CefPopupFeatures features;
    features.user_gesture = player;
    handler->OnBeforePopup(parent.get(), features, windowInfo, CefString(url), client, settings);
    CefRefPtr<FakeBrowser> popup = new FakeBrowser(8000, true);
    client->GetLifeSpanHandler()->OnAfterCreated(popup.get());
    client->GetRequestHandler()->OnBeforeBrowse(popup.get(), nullptr, new FakeRequest(url),
                                                CefNavigationType::Other, false);
    client->GetLifeSpanHandler()->OnBeforeClose(popup.get());
  };
  for (int i = 0; i < 5; ++i) open("https://pay.example/" + std::to_string(i), true);
  for (int i = 0; i < 10; ++i) open("http://ad.example/" + std::to_string(i), false);
  open("https://pay.example/last", true);
  EXPECT_EQ(fake::OpenedAddresses(),
            (std::vector<std::string>{
                "https://pay.example/0", "https://pay.example/1", "https://pay.example/2",
                "https://pay.example/3", "https://pay.example/4", "http://ad.example/0",
                "http://ad.example/1", "http://ad.example/2", "https://pay.example/last"}));
}

TEST(PopupFloodGuardTest, AFloodIsRefusedUntilAWholeWindowPassesWithoutAPopup) {
  using namespace std::chrono_literals;
  using Verdict = PopupFloodGuard::Verdict;
  // The clock's epoch is the first instant, so a popup at time zero must count like any other.
  // Judge takes the time as an argument, which lets the test cover minutes without waiting.
  const RecentEvents::Clock::time_point start{};
  PopupFloodGuard guard;
  EXPECT_EQ(guard.Judge(start), Verdict::HandOff);
  EXPECT_EQ(guard.Judge(start + 1s), Verdict::HandOff);
  EXPECT_EQ(guard.Judge(start + 2s), Verdict::HandOff);
  EXPECT_EQ(guard.Judge(start + 3s), Verdict::RefuseFirstOfFlood);
  // The flood goes on past the first window: every popup less than a window after the last one
  // is refused, and only the first refusal is to be reported.
  for (int i = 4; i < 60; ++i) EXPECT_EQ(guard.Judge(start + i * 1s), Verdict::Refuse) << i;
  // This popup comes 1 ms short of a window after the one at 59 s. It is refused, and as refused
  // popups count too, the quiet time starts again from here.
  EXPECT_EQ(guard.Judge(start + 59s + POPUP_HAND_OFF_WINDOW - 1ms), Verdict::Refuse);
  // A whole window without a popup ends it.
  const auto quiet = start + 59s + POPUP_HAND_OFF_WINDOW - 1ms + POPUP_HAND_OFF_WINDOW;
  // Exactly one window after the last refusal is enough. The guard then starts afresh: three
  // hand-offs, and the fourth popup is again the first refusal of a flood.
  EXPECT_EQ(guard.Judge(quiet), Verdict::HandOff);
  EXPECT_EQ(guard.Judge(quiet + 1ms), Verdict::HandOff);
  EXPECT_EQ(guard.Judge(quiet + 2ms), Verdict::HandOff);
  EXPECT_EQ(guard.Judge(quiet + 3ms), Verdict::RefuseFirstOfFlood);

  // Popups further apart than the limit allows are all handed off.
  PopupFloodGuard calm;
  // At one popup every 4 s, three earlier hand-offs never lie inside the window together with the
  // next one, so none of the 30 is refused.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(calm.Judge(start + i * 4s), Verdict::HandOff) << i;
}

}  // namespace
