// The platform contract: what platform.h promises, checked in the same way on every backend. The
// fake's run (a unit test) and the desktop backend's run on a real X server compile these same
// cases; each links its own contract_desktop for what platform.h cannot observe.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/status_panel.h"
#include "tests/platform_contract/contract_desktop.h"

namespace {

using namespace platform;

// Written 0xRRGGBB. Both differ from each other and from DESKTOP_COLOR (0x204060), so one sampled
// pixel tells whether the top-level, the child or the desktop shows there.
constexpr Color BLUE = 0x2050C0;
constexpr Color GREEN = 0x30A050;
constexpr std::uint32_t WM_PROBE = WM_USER + 1;
// A window that receives it destroys itself.
constexpr std::uint32_t WM_DESTROY_YOURSELF = WM_USER + 2;
// The first WM_PROBE with this wParam posts another WM_PROBE (wParam 6) to the window in lParam.
constexpr WPARAM POST_ANOTHER = 1;

// What reached the procedures that a case can predict. The desktop sends painting, focus and
// pointer messages of its own accord, so those are left out.
struct Seen {
  Window window = NO_WINDOW;
  std::uint32_t message = 0;
  WPARAM wParam = 0;
  bool wasWindow = false;  // IsWindow(window) while the procedure ran
  // Lets EXPECT_EQ compare whole vectors, so order and count are checked along with the contents.
  // lParam is not recorded, and so no case can check it this way.
  bool operator==(const Seen& other) const {
    return window == other.window && message == other.message && wParam == other.wParam &&
           wasWindow == other.wasWindow;
  }
};
// Filled by RecordingProc and by the posted tasks. It has no lock: the case with a second thread
// only posts from there, and the entries are appended later, when the main thread delivers.
std::vector<Seen> g_seen;
// While it is set, RecordingProc answers -1 to WM_CREATE. SetUp lowers it again, since cases may
// share a process.
bool g_refuseCreate = false;

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so a
// mismatch prints the fields instead of raw bytes.
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{window " << seen.window << ", message " << seen.message << ", wParam " << seen.wParam
       << (seen.wasWindow ? ", live}" : ", gone}");
}

// The procedure of every class the fixture registers. It records before it acts, so a refused
// WM_CREATE is in the record too. What it does not answer itself goes on to DefWindowProc, on
// whose painting and child handling the colour cases depend.
LRESULT RecordingProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_PROBE:
      // IsWindow has to be asked here, while the procedure runs: after DestroyWindow has returned,
      // nothing could tell whether the handle was still valid during WM_DESTROY.
      g_seen.push_back(Seen{window, message, wParam, IsWindow(window)});
      break;
    default:
      break;
  }
  if (message == WM_CREATE && g_refuseCreate) return -1;
  // A probe with wParam 1 and lParam 0 takes this branch too and posts to handle 0. A case that
  // uses 1 as a plain number counts on that post leaving no record.
  if (message == WM_PROBE && wParam == POST_ANOTHER) {
    PostMessage(static_cast<Window>(lParam), WM_PROBE, 6, 0);
  }
  if (message == WM_DESTROY_YOURSELF) {
    // The handle is gone once this returns, so the message is answered here and does not go on to
    // DefWindowProc with a dead window.
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Gives each case empty records, a started backend and three classes: "Plain" fills no background,
// "Blue" and "Green" fill theirs. A class name can be registered once only, so on a desktop
// backend, where classes outlive the case, a second case in the same process would fail in SetUp.
class PlatformContract : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_refuseCreate = false;
    // Comes before the classes, because it initialises or resets the backend they are registered
    // with.
    contract::StartDesktop();
    ASSERT_TRUE(Register("Plain", false, 0));
    ASSERT_TRUE(Register("Blue", true, BLUE));
    ASSERT_TRUE(Register("Green", true, GREEN));
  }

  static bool Register(const char* name, bool hasBackground, Color background) {
    WindowClass windowClass;
    windowClass.name = name;
    windowClass.procedure = RecordingProc;
    windowClass.hasBackground = hasBackground;
    windowClass.background = background;
    return RegisterWindowClass(windowClass);
  }

  // A top-level window at (100, 100), 200 wide and 150 high, so its rectangle is {100, 100, 300,
  // 250}; other cases compute with these numbers. It is not shown yet. The check is an EXPECT
  // because ASSERT macros need a function that returns void.
  static Window TopLevel(const char* className = "Plain", Window owner = NO_WINDOW) {
    const Window window = CreateTopLevelWindow(className, "contract", 0, 100, 100, 200, 150, owner);
    EXPECT_NE(window, NO_WINDOW);
    return window;
  }

  // The rectangle is left, top, right, bottom in the parent's coordinates. The default {20, 30,
  // 70, 70} gives a child 50 wide and 40 high, which in a fresh TopLevel lies at {120, 130, 170,
  // 170} on the screen.
  static Window Child(Window parent, const char* className = "Plain", Rect rect = {20, 30, 70, 70},
                      std::uint32_t style = WS_CHILD | WS_VISIBLE) {
    const Window window = CreateChildWindow(className, "child", style, rect.left, rect.top,
                                            rect.Width(), rect.Height(), parent);
    EXPECT_NE(window, NO_WINDOW);
    return window;
  }

  // What reached the procedures, without the creation messages.
  static std::vector<Seen> SeenAfterCreation() {
    std::vector<Seen> seen;
    for (const Seen& each : g_seen) {
      if (each.message != WM_CREATE) seen.push_back(each);
    }
    return seen;
  }
};

// Puts four handles through the same two posts, one plain and one with a payload. Only the live
// window may accept them, and only its two messages may arrive, in the order they were posted.
TEST_F(PlatformContract, APostToAWindowThatIsNotThereIsRefusedAndItsPayloadFreedAtOnce) {
  const Window live = TopLevel();
  const Window gone = TopLevel();
  DestroyWindow(gone);
  struct Case {
    const char* what;
    Window window;
    bool accepted;
  };
  for (const Case& c : {Case{"a live window", live, true}, Case{"a destroyed window", gone, false},
                        Case{"no window", NO_WINDOW, false},
                        Case{"a handle never given out", gone + 1000, false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PostMessage(c.window, WM_PROBE, 1, 0), c.accepted);
    auto payload = std::make_shared<const int>(2);
    // The payload is moved into the call, so the test keeps no strong reference of its own and
    // `alive` expires exactly when the backend lets the payload go.
    const std::weak_ptr<const int> alive = payload;
    EXPECT_EQ(PostMessageWithPayload(c.window, WM_PROBE, 2, std::move(payload)), c.accepted);
    EXPECT_EQ(alive.expired(), !c.accepted) << "a refused payload goes at once, a queued one stays";
  }
  // Drops the records of making both windows and destroying one, leaving the deliveries alone to
  // compare.
  g_seen.clear();
  contract::DeliverPostedMessages();
  EXPECT_EQ(g_seen, (std::vector<Seen>{{live, WM_PROBE, 1, true}, {live, WM_PROBE, 2, true}}));
}

// Here both posts are accepted while their windows live, and one window goes before the queue
// runs. The message to the other window, posted later, must still arrive, so a dropped message may
// not hold up what stands behind it.
TEST_F(PlatformContract, AMessageWhoseWindowGoesBeforeDeliveryIsDroppedWithItsPayload) {
  const Window kept = TopLevel();
  const Window going = TopLevel();
  auto payload = std::make_shared<const int>(1);
  const std::weak_ptr<const int> alive = payload;
  EXPECT_TRUE(PostMessageWithPayload(going, WM_PROBE, 1, std::move(payload)));
  EXPECT_TRUE(PostMessage(kept, WM_PROBE, 2, 0));
  DestroyWindow(going);
  g_seen.clear();
  contract::DeliverPostedMessages();
  EXPECT_EQ(g_seen, (std::vector<Seen>{{kept, WM_PROBE, 2, true}}));
  EXPECT_TRUE(alive.expired());
}

TEST_F(PlatformContract, PostedMessagesArriveInPostingOrderAcrossWindowsAndThreads) {
  const Window a = TopLevel();
  const Window b = TopLevel();
  g_seen.clear();
  // The first one posts again while it is delivered: that one comes after everything before it.
  EXPECT_TRUE(PostMessage(a, WM_PROBE, POST_ANOTHER, static_cast<LPARAM>(b)));
  EXPECT_TRUE(PostMessage(b, WM_PROBE, 2, 0));
  // A task takes its turn among the messages; it stands in the record as message 0.
  PostTask([] { g_seen.push_back(Seen{NO_WINDOW, 0, 21, true}); });
  // Joined at once, so the thread's three posts have a fixed place after task 21 and before probe
  // 5. With both threads posting at the same time, the expected order could not be written down.
  std::thread([a, b] {
    EXPECT_TRUE(PostMessage(a, WM_PROBE, 3, 0));
    PostTask([] { g_seen.push_back(Seen{NO_WINDOW, 0, 22, true}); });
    EXPECT_TRUE(PostMessage(b, WM_PROBE, 4, 0));
  }).join();
  EXPECT_TRUE(PostMessage(a, WM_PROBE, 5, 0));
  contract::DeliverPostedMessages();
  // A second round is needed for probe 6. It is posted while probe 1 is delivered, behind
  // everything already queued, and the first round promises only what was posted before it was
  // called.
  contract::DeliverPostedMessages();
  EXPECT_EQ(g_seen, (std::vector<Seen>{{a, WM_PROBE, 1, true},
                                       {b, WM_PROBE, 2, true},
                                       {NO_WINDOW, 0, 21, true},
                                       {a, WM_PROBE, 3, true},
                                       {NO_WINDOW, 0, 22, true},
                                       {b, WM_PROBE, 4, true},
                                       {a, WM_PROBE, 5, true},
                                       {b, WM_PROBE, 6, true}}));
}

// Queues messages on both sides of a quit message and then runs the real loop. The first quit
// code, 7, must win over the later 9, and probe 2, though its post is accepted behind the quit
// message, must not reach the procedure.
TEST_F(PlatformContract, TheLoopDeliversWhatCameBeforeTheQuitAndThenEndsForGood) {
  const Window window = TopLevel();
  const Window gone = TopLevel();
  g_seen.clear();
  EXPECT_TRUE(PostMessage(window, WM_PROBE, 1, 0));
  EXPECT_TRUE(PostMessage(window, WM_CHAR, 'a', 0));
  EXPECT_TRUE(PostMessage(window, WM_SYSCHAR, 'b', 0));
  EXPECT_TRUE(PostMessage(gone, WM_CHAR, 'c', 0));
  DestroyWindow(gone);
  PostQuitMessage(7);
  EXPECT_TRUE(PostMessage(window, WM_PROBE, 2, 0));
  PostQuitMessage(9);
  std::vector<WPARAM> offered;
  // The filter is offered keys only: probe 1 goes to the procedure without passing here. Answering
  // true for 'a' consumes it, so it is missing from the records, while 'b' is declined and
  // dispatched as usual.
  const int exitCode = RunMessageLoop([&offered](const Message& message) {
    offered.push_back(message.wParam);
    return message.wParam == 'a';
  });
  EXPECT_EQ(exitCode, 7);
  EXPECT_EQ(offered, (std::vector<WPARAM>{'a', 'b'})) << "the key of a window gone is dropped";
  // The WM_DESTROY comes first because DestroyWindow ran it directly, before the loop took the
  // first posted message.
  EXPECT_EQ(SeenAfterCreation(), (std::vector<Seen>{{gone, WM_DESTROY, 0, true},
                                                    {window, WM_PROBE, 1, true},
                                                    {window, WM_SYSCHAR, 'b', true}}))
      << "a consumed key is not dispatched; nothing after the quit message is";
  EXPECT_EQ(RunMessageLoop(), 7) << "the loop has ended for good";
}

// Each of the three commands must undo a minimise in full. The backend has to remember which owned
// windows it hid itself: one was on the screen before and returns, the other was never shown and
// must not appear.
TEST_F(PlatformContract, ShowingAMinimisedWindowShowsAgainTheOwnedWindowsThatHidWithIt) {
  for (ShowCommand show :
       {ShowCommand::Show, ShowCommand::ShowNormal, ShowCommand::ShowMaximized}) {
    SCOPED_TRACE(static_cast<int>(show));
    const Window owner = TopLevel();
    const Window shownOwned = TopLevel("Plain", owner);
    const Window hiddenOwned = TopLevel("Plain", owner);
    ShowWindow(owner, ShowCommand::Show);
    ShowWindow(shownOwned, ShowCommand::Show);
    ShowWindow(owner, ShowCommand::Minimize);
    EXPECT_TRUE(IsIconic(owner));
    EXPECT_FALSE(IsWindowVisible(shownOwned)) << "hidden while its owner is minimised";
    ShowWindow(owner, show);
    EXPECT_FALSE(IsIconic(owner));
    EXPECT_TRUE(IsWindowVisible(owner));
    EXPECT_TRUE(IsWindowVisible(shownOwned)) << "shown again with its owner";
    EXPECT_FALSE(IsWindowVisible(hiddenOwned)) << "it was hidden before: it stays hidden";
    // Takes both owned windows along, so the next command starts with fresh ones.
    DestroyWindow(owner);
  }
}

// The three children differ only in their colour key. When the key equals the class background,
// the green fill counts as transparent and the blue parent shows; with another key, or none, the
// green stays.
TEST_F(PlatformContract, DefaultPaintingFillsTheClassBackgroundButNotAColourKeyedChildsKey) {
  struct Case {
    const char* what;
    bool colourKeyed;
    Color key;
    Color shown;
  };
  for (const Case& c :
       {Case{"a child of a colour of its own", false, 0, GREEN},
        Case{"a colour-keyed child whose key is another colour", true, 0x010203, GREEN},
        Case{"a colour-keyed child whose key is its background", true, GREEN, BLUE}}) {
    SCOPED_TRACE(c.what);
    const Window top = TopLevel("Blue");
    // Spans x 50 to 130 and y 40 to 100 of the parent, so the sample at (10, 10) lies outside the
    // child and the one at (90, 70) is its centre.
    const Window child = Child(top, "Green", {50, 40, 130, 100});
    if (c.colourKeyed) SetLayeredColorKey(child, c.key);
    ShowWindow(top, ShowCommand::Show);
    UpdateWindow(top);
    EXPECT_EQ(contract::ShownColorAt(top, {10, 10}), BLUE) << "the top-level's own background";
    EXPECT_EQ(contract::ShownColorAt(top, {90, 70}), c.shown);
    DestroyWindow(top);
  }
}

// The browser's host lies in the skin's layered window so. A desktop may realise such a child
// otherwise than a child of a plain window (one whose layered windows draw no children cannot
// keep it inside): whatever its form, it lies over its parent's surface, moves, hides and goes
// with it, and its key colour lets the surface show.
void CheckChildOfLayeredWindow(Window top, Window child) {
  Surface skin(200, 150);
  // Alpha is 0xFF in every pixel, so blending leaves the blue exact and the samples can be
  // compared for equality.
  std::fill(skin.pixels.begin(), skin.pixels.end(), 0xFF000000u | BLUE);
  ASSERT_TRUE(UpdateLayeredWindow(top, {100, 100}, skin, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  contract::ShowAndWait(top);
  EXPECT_EQ(contract::ShownColorAt(top, {10, 10}), BLUE) << "the pushed surface";
  EXPECT_EQ(contract::ShownColorAt(top, {90, 70}), GREEN) << "the child over it";

  MoveWindow(top, 160, 130, 200, 150);
  // The child was made at {50, 40, 130, 100}, so with its parent at (160, 130) it spans 160 + 50 =
  // 210 to 290 and 130 + 40 = 170 to 230.
  EXPECT_EQ(GetWindowRect(child), (Rect{210, 170, 290, 230}));
  EXPECT_EQ(contract::ShownColorAt(top, {90, 70}), GREEN) << "it moved with its parent";
  EXPECT_EQ(contract::ShownColorAt(top, {10, 10}), BLUE);

  ShowWindow(child, ShowCommand::Hide);
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_EQ(contract::ShownColorAt(top, {90, 70}), BLUE) << "a hidden child shows nothing";
  ShowWindow(child, ShowCommand::Show);
  EXPECT_EQ(contract::ShownColorAt(top, {90, 70}), GREEN);
  // The key is the child's own class background, so its whole fill turns transparent while the
  // child itself stays shown.
  SetLayeredColorKey(child, GREEN);
  EXPECT_EQ(contract::ShownColorAt(top, {90, 70}), BLUE) << "its key colour lets the surface show";

  ShowWindow(top, ShowCommand::Hide);
  EXPECT_FALSE(IsWindowVisible(child)) << "hidden with its parent";
  contract::ShowAndWait(top);
  EXPECT_TRUE(IsWindowVisible(child)) << "shown again with it";
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(child)) << "gone with it";
}

// Runs the same checks for both orders of making the child and layering the parent, since a
// backend that treats such children specially must also convert one that already exists.
TEST_F(PlatformContract, AChildOfALayeredWindowShowsOverItsSurfaceAndGoesWithIt) {
  for (const bool layeredFirst : {true, false}) {
    SCOPED_TRACE(layeredFirst ? "made in a layered window" : "made before its parent was layered");
    const Window top = TopLevel("Blue");
    if (layeredFirst) SetWindowExStyle(top, WS_EX_LAYERED);
    const Window child = Child(top, "Green", {50, 40, 130, 100});
    if (!layeredFirst) SetWindowExStyle(top, WS_EX_LAYERED);
    CheckChildOfLayeredWindow(top, child);
  }
}

// WM_SETFOCUS must move the focus to a native child whether it is posted or sent. Neither child
// may take it merely by being created visible, which the first KeyboardFocus check makes sure of.
TEST_F(PlatformContract, DefaultProcessingOfSetFocusGivesANativeChildTheKeyboardFocus) {
  const Window top = TopLevel("Blue");
  contract::ShowAndWait(top);
  const Window host = Child(top, "Green", {0, 0, 200, 150});
  const Window first = contract::CreateNativeChildWindow(host, {10, 10, 90, 40}, true);
  const Window second = contract::CreateNativeChildWindow(host, {10, 60, 90, 90}, true);
  ASSERT_NE(first, NO_WINDOW);
  ASSERT_NE(second, NO_WINDOW);
  EXPECT_EQ(contract::KeyboardFocus(top), NO_WINDOW);
  EXPECT_TRUE(PostMessage(second, WM_SETFOCUS, 0, 0));
  contract::DeliverPostedMessages();
  EXPECT_EQ(contract::KeyboardFocus(top), second);
  SendMessage(first, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(contract::KeyboardFocus(top), first);
  // Calls the default processing directly for a window of a registered class. The focus must stay
  // where the last message put it, neither moving to the host nor being cleared.
  DefWindowProc(host, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(contract::KeyboardFocus(top), first) << "a window of a class has no native content";
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(IsWindow(second));
}

// The host is made without WS_VISIBLE, so the native child in it cannot be seen, though it was
// created visible, and the focus stays nowhere. Showing the host alone must then hand the focus
// down to it.
TEST_F(PlatformContract, AChildShownWhereTheFocusIsNowhereGivesItToItsFirstNativeDescendant) {
  const Window top = TopLevel("Blue");
  contract::ShowAndWait(top);
  const Window host = Child(top, "Green", {0, 0, 200, 150}, WS_CHILD);
  const Window browser = contract::CreateNativeChildWindow(host, {10, 10, 190, 140}, true);
  EXPECT_EQ(contract::KeyboardFocus(top), NO_WINDOW);
  ShowWindow(host, ShowCommand::Show);
  EXPECT_EQ(contract::KeyboardFocus(top), browser);
  DestroyWindow(top);
}

// Builds an owner with an owned top-level, a child and a grandchild, then destroys only the owner.
// Owned windows go before their owner, but a child goes after its parent, and each handle must
// still be valid during its own WM_DESTROY.
TEST_F(PlatformContract, WindowsGoAwayOwnedFirstEachWithItsDestroyMessageWhileStillAWindow) {
  const Window owner = TopLevel();
  const Window owned = TopLevel("Plain", owner);
  const Window child = Child(owner);
  const Window grandchild = Child(child, "Plain", {1, 1, 10, 10});
  DestroyWindow(owner);
  EXPECT_EQ(SeenAfterCreation(), (std::vector<Seen>{{owned, WM_DESTROY, 0, true},
                                                    {owner, WM_DESTROY, 0, true},
                                                    {child, WM_DESTROY, 0, true},
                                                    {grandchild, WM_DESTROY, 0, true}}));
  for (Window window : {owner, owned, child, grandchild}) EXPECT_FALSE(IsWindow(window));
  g_seen.clear();
  DestroyWindow(owner);
  EXPECT_TRUE(g_seen.empty()) << "destroying an unknown handle does nothing";
  // A message sent to a dead handle answers 0 without reaching any procedure, so the records stay
  // empty.
  EXPECT_EQ(SendMessage(owner, WM_PROBE, 1, 0), 0);
  EXPECT_TRUE(g_seen.empty());
}

// Walks through the refusals: classes without a name or a procedure, a name already taken, bad
// parents and negative sizes. The last part covers a window that its own procedure refuses.
TEST_F(PlatformContract, CreationRefusesWhatItCannotMake) {
  WindowClass nameless;
  nameless.procedure = RecordingProc;
  EXPECT_FALSE(RegisterWindowClass(nameless));
  WindowClass withoutProcedure;
  withoutProcedure.name = "WithoutProcedure";
  EXPECT_FALSE(RegisterWindowClass(withoutProcedure));
  WindowClass again;
  again.name = "Plain";
  again.procedure = RecordingProc;
  EXPECT_FALSE(RegisterWindowClass(again)) << "the name is taken";

  const Window top = TopLevel();
  // A native child is a valid window but cannot be a parent for CreateChildWindow; the table below
  // tries it as one.
  const Window native = contract::CreateNativeChildWindow(top, {0, 0, 10, 10}, true);
  struct Case {
    const char* what;
    Window made;
  };
  for (const Case& c : {
           Case{"an unknown class",
                CreateTopLevelWindow("Unknown", "", 0, 0, 0, 10, 10, NO_WINDOW)},
           Case{"a negative width", CreateTopLevelWindow("Plain", "", 0, 0, 0, -1, 10, NO_WINDOW)},
           Case{"a child of nothing",
                CreateChildWindow("Plain", "", WS_CHILD, 0, 0, 5, 5, top + 500)},
           Case{"a child of a native child",
                CreateChildWindow("Plain", "", WS_CHILD, 0, 0, 5, 5, native)},
           Case{"a child of negative height",
                CreateChildWindow("Plain", "", WS_CHILD, 0, 0, 5, -5, top)},
       }) {
    EXPECT_EQ(c.made, NO_WINDOW) << c.what;
  }
  g_seen.clear();
  // Set only now, because the windows above need their WM_CREATE to succeed. The refused window's
  // handle is not returned to the caller, so the checks read it from the record.
  g_refuseCreate = true;
  EXPECT_EQ(CreateTopLevelWindow("Plain", "", 0, 0, 0, 10, 10, NO_WINDOW), NO_WINDOW);
  ASSERT_EQ(g_seen.size(), 2u) << "a window whose WM_CREATE answers -1 is destroyed at once";
  EXPECT_EQ(g_seen[0].message, WM_CREATE);
  EXPECT_TRUE(g_seen[0].wasWindow) << "the handle is valid during WM_CREATE";
  EXPECT_EQ(g_seen[1].message, WM_DESTROY);
  EXPECT_EQ(g_seen[1].window, g_seen[0].window);
  EXPECT_FALSE(IsWindow(g_seen[0].window));
}

// A hidden top-level, a child, a native child and an unknown handle must all fail to take the
// capture, and the last three must also be refused a post after a frame. The shown top-level then
// succeeds at both.
TEST_F(PlatformContract, OnlyATopLevelWindowOfAClassTakesTheCaptureOrAnAfterFramePost) {
  const Window top = TopLevel();
  const Window hidden = TopLevel();
  contract::ShowAndWait(top);
  const Window child = Child(top);
  const Window native = contract::CreateNativeChildWindow(top, {100, 100, 150, 130}, true);
  SetCapture(hidden);
  EXPECT_EQ(GetCapture(), NO_WINDOW) << "a window that is not shown cannot hold the pointer";
  for (Window window : {child, native, top + 500}) {
    SetCapture(window);
    EXPECT_EQ(GetCapture(), NO_WINDOW) << window;
    EXPECT_FALSE(PostMessageAfterFrame(window, WM_PROBE, 1, 0)) << window;
  }
  g_seen.clear();
  EXPECT_TRUE(PostMessageAfterFrame(top, WM_PROBE, 7, 0));
  // Called for its effect, not its colour: it makes the window draw a frame, which the post is
  // waiting for. The delivery that follows can then bring the probe.
  contract::ShownColorAt(top, {1, 1});
  contract::DeliverPostedMessages();
  EXPECT_EQ(g_seen, (std::vector<Seen>{{top, WM_PROBE, 7, true}})) << "it came after a frame";
  SetCapture(top);
  EXPECT_EQ(GetCapture(), top);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), NO_WINDOW);
  // Captured again so that the window is destroyed while it holds the pointer; the capture must
  // not be left on a dead handle.
  SetCapture(top);
  DestroyWindow(top);
  EXPECT_EQ(GetCapture(), NO_WINDOW) << "the capture goes with its window";
}

// The status panel, dialogs and message boxes are a part of a backend of their own; a backend
// built without that part yet (CMake says which) leaves these cases out, and says so there.
#ifndef VELK_CONTRACT_WITHOUT_DIALOG_PARTS
TEST_F(PlatformContract, AStatusPanelIsAChildWindowShownWhileItHasRows) {
  // The owner chain is shown first, because the visibility checks below depend on the parents as
  // well as on the panel's rows.
  const Window top = TopLevel();
  ShowWindow(top, ShowCommand::Show);
  const Window host = Child(top, "Plain", {0, 0, 200, 150});
  EXPECT_EQ(CreateStatusPanel(top + 500, 0, 0, 100), NO_WINDOW) << "no parent, no panel";
  const Window panel = CreateStatusPanel(host, 10, 20, 150);
  ASSERT_NE(panel, NO_WINDOW);
  EXPECT_EQ(GetParent(panel), host);
  EXPECT_FALSE(IsWindowVisible(panel)) << "hidden until it has rows";
  StatusRow row;
  row.text = "one";
  row.percent = 50;
  SetStatusRows(panel, {row});
  EXPECT_TRUE(IsWindowVisible(panel));
  // Only the corner is compared, against the (10, 20) the panel was created with; its size is left
  // open.
  EXPECT_EQ(GetWindowRect(panel).left, GetWindowRect(host).left + 10);
  EXPECT_EQ(GetWindowRect(panel).top, GetWindowRect(host).top + 20);
  SetStatusRows(panel, {});
  EXPECT_FALSE(IsWindowVisible(panel)) << "hidden once it has none";
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(panel)) << "it goes with its parent";
}
#endif

// A top-level moves in screen coordinates and a child in its parent's. The default child at (20,
// 30) therefore goes from (120, 130) to (170, 150) when its parent moves to (150, 120), without a
// call of its own.
TEST_F(PlatformContract, MovingAWindowTakesItsNewRectangleAndIgnoresANegativeSize) {
  const Window top = TopLevel();
  const Window child = Child(top);
  EXPECT_EQ(GetWindowRect(top), (Rect{100, 100, 300, 250}));
  EXPECT_EQ(GetWindowRect(child), (Rect{120, 130, 170, 170})) << "in screen coordinates";
  MoveWindow(top, 150, 120, 220, 160);
  EXPECT_EQ(GetWindowRect(top), (Rect{150, 120, 370, 280}));
  EXPECT_EQ(GetWindowRect(child), (Rect{170, 150, 220, 190})) << "it went with its parent";
  // A negative size rejects the whole call, so the position given with it is not taken either.
  MoveWindow(top, 0, 0, -1, 10);
  MoveWindow(child, 5, 5, 10, -3);
  EXPECT_EQ(GetWindowRect(top), (Rect{150, 120, 370, 280}));
  EXPECT_EQ(GetWindowRect(child), (Rect{170, 150, 220, 190}));
  MoveWindow(child, 10, 10, 60, 30);
  // The parent stands at (150, 120), so (10, 10) becomes (160, 130), and the size 60 by 30 ends it
  // at (220, 160).
  EXPECT_EQ(GetWindowRect(child), (Rect{160, 130, 220, 160}));
  EXPECT_EQ(GetWindowRect(top + 500), Rect{}) << "an unknown window";
}

// A refused push must leave the window's rectangle alone, and an accepted one both moves and sizes
// the window. Each refused row breaks one condition; the child is refused even though it carries
// WS_EX_LAYERED.
TEST_F(PlatformContract, APushedSurfaceIsRefusedWhereItCannotShow) {
  const Window layered = TopLevel();
  SetWindowExStyle(layered, WS_EX_LAYERED);
  const Window plain = TopLevel();
  const Window child = Child(layered);
  SetWindowExStyle(child, WS_EX_LAYERED);
  Surface surface(40, 30);
  Surface dense(80, 60);
  // At scale 2 its 80 by 60 pixels cover 40 by 30 units, the size of the other surface, so both
  // accepted rows expect {60, 70, 100, 100}.
  dense.scale = 2;
  const Surface empty;
  const BlendFunction alpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  struct Case {
    const char* what;
    Window window;
    const Surface* surface;
    BlendFunction blend;
    bool pushed;
  };
  for (const Case& c : {
           Case{"a window without WS_EX_LAYERED", plain, &surface, alpha, false},
           Case{"an empty surface", layered, &empty, alpha, false},
           Case{"another operation", layered, &surface, {1, 0, 255, AC_SRC_ALPHA}, false},
           Case{"without per-pixel alpha", layered, &surface, {AC_SRC_OVER, 0, 255, 0}, false},
           Case{"a child window", child, &surface, alpha, false},
           Case{"an unknown window", layered + 500, &surface, alpha, false},
           Case{"a surface", layered, &surface, alpha, true},
           Case{"a surface of scale 2", layered, &dense, alpha, true},
       }) {
    SCOPED_TRACE(c.what);
    const Rect before = GetWindowRect(c.window);
    EXPECT_EQ(UpdateLayeredWindow(c.window, {60, 70}, *c.surface, c.blend), c.pushed);
    EXPECT_EQ(GetWindowRect(c.window), (c.pushed ? Rect{60, 70, 100, 100} : before));
    // Moves the window away again, or the next accepted push would find it already at the expected
    // rectangle and prove nothing.
    if (c.pushed) MoveWindow(c.window, 100, 100, 200, 150);
  }
}

// The status panel, dialogs and message boxes are a part of a backend of their own; a backend
// built without that part yet (CMake says which) leaves these cases out, and says so there.
#ifndef VELK_CONTRACT_WITHOUT_DIALOG_PARTS
constexpr WPARAM END_AT_ONCE = 1;
constexpr WPARAM DESTROY_THE_OWNER = 2;
constexpr WPARAM QUIT = 3;
// These four carry data between the case and the dialog procedure: the case sets the owner and
// clears the last two, and the procedure fills in the rest when WM_INITDIALOG arrives.
WPARAM g_dialogCase = 0;
Window g_dialogOwner = NO_WINDOW;
Window g_dialog = NO_WINDOW;
bool g_dialogWasWindow = false;

// Does all its work on WM_INITDIALOG, whose lParam is the last argument of DialogBox and selects
// the action. Other messages get 0, so the dialog ends only by what that action sets going.
LRESULT ContractDialogProc(Window dialog, std::uint32_t message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return 0;
  g_dialog = dialog;
  g_dialogWasWindow = IsWindow(dialog);
  g_dialogCase = static_cast<WPARAM>(lParam);
  if (g_dialogCase == END_AT_ONCE) EndDialog(dialog, 5);
  // Posted, not sent, so the owner is destroyed later by the loop that runs while DialogBox waits,
  // not in the middle of the dialog's creation.
  if (g_dialogCase == DESTROY_THE_OWNER) PostMessage(g_dialogOwner, WM_DESTROY_YOURSELF, 0, 0);
  if (g_dialogCase == QUIT) PostQuitMessage(0);
  return 1;
}

// Each case's last one posts the quit message, which ends the desktop backend's loop for good.
TEST_F(PlatformContract, AModalDialogIsALiveWindowThatEndsAsItsProcedureOrItsOwnerSays) {
  DialogTemplate dialog;
  dialog.caption = "contract";
  dialog.fontFamily = "Sans";
  dialog.fontPoints = 9;
  dialog.width = 100;
  dialog.height = 40;
  dialog.controls.push_back({DialogControl::Kind::DefaultButton, IDOK, "OK", 30, 20, 40, 14});
  struct Case {
    const char* what;
    WPARAM action;
    LRESULT result;
  };
  // The quit row has to stay last, since no later dialog could run its loop on a desktop backend.
  // Only the procedure's EndDialog yields a value of its own, 5; the other two endings yield 0.
  for (const Case& c : {Case{"its procedure ends it", END_AT_ONCE, 5},
                        Case{"a message posted meanwhile destroys its owner", DESTROY_THE_OWNER, 0},
                        Case{"the quit message comes meanwhile", QUIT, 0}}) {
    SCOPED_TRACE(c.what);
    g_dialogOwner = TopLevel();
    ShowWindow(g_dialogOwner, ShowCommand::Show);
    g_dialog = NO_WINDOW;
    g_dialogWasWindow = false;
    EXPECT_EQ(DialogBox(dialog, g_dialogOwner, ContractDialogProc, static_cast<LPARAM>(c.action)),
              c.result);
    EXPECT_TRUE(g_dialogWasWindow) << "a live window while it ran";
    EXPECT_FALSE(IsWindow(g_dialog)) << "gone once it returned";
    EXPECT_EQ(IsWindow(g_dialogOwner), c.action != DESTROY_THE_OWNER);
    // Cleans up for the next row. Where the owner has already destroyed itself this does nothing,
    // as for any dead handle.
    DestroyWindow(g_dialogOwner);
  }
  // Answers -1 rather than 0, so a dialog that could not start can be told from one that was cut
  // short.
  EXPECT_EQ(DialogBox(dialog, NO_WINDOW, nullptr, 0), -1) << "no procedure, no dialog";
}

TEST_F(PlatformContract, AMessageBoxEndsWithNothingWhenItsOwnerGoesOrTheQuitMessageComes) {
  MessageBoxTemplate message;
  message.caption = "contract";
  message.text = "text";
  message.buttonText = "OK";
  message.fontFamily = "Sans";
  message.fontPoints = 9;
  const Window owner = TopLevel();
  ShowWindow(owner, ShowCommand::Show);
  // Queued before the box opens, so it is the box's own loop that delivers it and destroys the
  // owner while the box waits. No button is pressed in this case, hence the result 0.
  EXPECT_TRUE(PostMessage(owner, WM_DESTROY_YOURSELF, 0, 0));
  EXPECT_EQ(MessageBox(message, owner), 0) << "its owner went away meanwhile";
  EXPECT_FALSE(IsWindow(owner));
  // Comes second because it ends message handling for good on a desktop backend. The box that
  // follows has no owner, so the waiting quit message alone has to end it.
  PostQuitMessage(0);
  EXPECT_EQ(MessageBox(message, NO_WINDOW), 0) << "the quit message came meanwhile";
}
#endif

}  // namespace
