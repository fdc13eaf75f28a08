// Pages that never stop, with the real launcher and engine: a page that closes itself over and
// over, pages that navigate in a tight loop, and pages that never finish loading. The launcher's
// own window keeps working while they run, because the page runs in the engine's web process.
// Floods of same-document navigations are the one exception: WebKit handles each of them on the
// launcher's window thread, so the window lags behind while a page keeps them coming, and works
// again once they stop.

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "tests/hostile/hostile_session.h"

namespace hostile {
namespace {

using namespace std::chrono_literals;

class PageLoopTest : public HostileTest {
 protected:
  // The largest number that the page sent to `path` as its query so far, or 0.
  std::size_t ReportedCount(const std::string& path) {
    std::size_t largest = 0;
    for (const std::string& request : pages.RequestTargets()) {
      if (request.rfind(path + "?", 0) != 0) continue;
      largest = std::max<std::size_t>(
          largest, std::strtoull(request.c_str() + path.size() + 1, nullptr, 10));
    }
    return largest;
  }
};

TEST_F(PageLoopTest, APageThatCallsWindowCloseInALoopLeavesTheLauncherUp) {
  // Ten thousand calls at once, then a hundred every few milliseconds for five seconds; the page
  // counts its calls and reports the count every half second.
  pages.SetPage(LOGIN_PATH, ColouredPage("#306090",
                                         "<script>var n=0;function burst(k){for(var i=0;i<k;i++)"
                                         "{window.close();n++}}burst(10000);var t=setInterval("
                                         "function(){burst(100)},2);setInterval(function(){"
                                         "new Image().src='/closes?'+n},500);setTimeout(function()"
                                         "{clearInterval(t)},5000)</script>"));
  Start();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x60, 0x90)) << "stderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(6s);
  const std::size_t calls = ReportedCount("/closes");
  EXPECT_GE(calls, 10000u) << "the page did not run its loop";
  // The browser and its page are still on screen.
  EXPECT_EQ(x11.FindWindowsByClass("VELK").size(), 1u);
  EXPECT_TRUE(WaitForAreaColour(0x30, 0x60, 0x90, 2s));
  RecordInputs(calls);
  ExpectContained();
}

struct Loop {
  const char* name;
  // The login page's script; it reports how many navigations it asked for to "/asked".
  const char* script;
  friend void PrintTo(const Loop& loop, std::ostream* out) { *out << loop.name; }
};

class NavigationLoopTest : public PageLoopTest, public ::testing::WithParamInterface<Loop> {};

TEST_P(NavigationLoopTest, TheLauncherStaysResponsiveWhileThePageLoops) {
  const std::string page =
      ColouredPage("#705020", std::string("<script>") + GetParam().script + "</script>");
  pages.SetPage(LOGIN_PATH, page);
  pages.SetPage("/loop", page);
  Start();
  ASSERT_TRUE(WaitForAreaColour(0x70, 0x50, 0x20)) << "stderr: " << launcher->ReadStderr();
  // The button works while the page goes on looping (or, for the floods, once they stop).
  std::this_thread::sleep_for(4s);
  const std::size_t inputs = std::max(ReportedCount("/asked"), RequestCount("/loop"));
  EXPECT_GT(inputs, 0u) << "the page did not loop";
  RecordInputs(inputs);
  ExpectContained();
}

INSTANTIATE_TEST_SUITE_P(
    Loops, NavigationLoopTest,
    ::testing::Values(
        // Each load leaves for the next at once.
        Loop{"ReplaceOnEveryLoad",
             "var n=+(location.search.slice(1)||0);location.replace('/loop?'+(n+1))"},
        // Navigations asked for faster than any can start.
        Loop{"AssignInABurst",
             "var i=0;setInterval(function(){for(var k=0;k<1000;k++){location.href='/loop?'+"
             "(i++)}new Image().src='/asked?'+i},5)"},
        Loop{"ReloadInATimer",
             "var i=0;setInterval(function(){i++;location.reload()},0);"
             "new Image().src='/loop?'+Date.now()"},
        // Address changes without loads: fragments and history entries, each one reported to
        // the launcher as a new address. A page can ask for them faster than WebKit gets through
        // them on the launcher's window thread, so these floods stop after three seconds and the
        // button is pressed afterwards.
        Loop{"FragmentFlood",
             "var i=0;var t=setInterval(function(){for(var k=0;k<200;k++){location.hash='h'+"
             "(i++)}new Image().src='/asked?'+i},5);setTimeout(function(){clearInterval(t)},3000)"},
        Loop{"HistoryFlood",
             "var i=0;var t=setInterval(function(){for(var k=0;k<50;k++){try{history.pushState("
             "{},'','/loop-state?'+(i++))}catch(e){}}new Image().src='/asked?'+i},5);"
             "setTimeout(function(){clearInterval(t)},3000)"},
        // A script that never yields: the web process is busy for good.
        Loop{"BusyScript",
             "new Image().src='/asked?1';setTimeout(function(){for(;;){location.href="
             "'/loop?'+Math.random()}},300)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Stall {
  const char* name;
  // Where the response that never finishes is used; the login page holds it or is it.
  const char* body;
  bool stallsTheLoginPage;
  // Whether the page shows before the response ends; a script or a style sheet in the way
  // holds the whole page back.
  bool showsMeanwhile;
  friend void PrintTo(const Stall& stall, std::ostream* out) { *out << stall.name; }
};

// The first part of a page that never ends: its colour and a few paragraphs of text.
const std::string NEVER_ENDING_TEXT = [] {
  std::string text = "<html><body style='margin:0;background:#205070;height:100vh'>";
  for (int i = 0; i < 40; ++i) text += "<p>This page is still loading and never finishes.</p>";
  return text;
}();
const char* const NEVER_ENDING_DOCUMENT = NEVER_ENDING_TEXT.c_str();

class NeverFinishingTest : public PageLoopTest, public ::testing::WithParamInterface<Stall> {};

TEST_P(NeverFinishingTest, TheLauncherStaysResponsiveWhileThePageLoads) {
  test_support::ScriptedServer::Answer stalled;
  // Chunked, with no length, and never ended.
  stalled.body = GetParam().body;
  stalled.chunked = true;
  stalled.holdAt = stalled.body.size();
  if (GetParam().stallsTheLoginPage) {
    pages.Serve(LOGIN_PATH, stalled);
  } else {
    pages.Serve("/stalled", stalled);
    pages.SetPage(LOGIN_PATH, ColouredPage("#205070", GetParam().body));
  }
  Start();
  // What arrived of the page is shown, as far as it can be, and the load goes on.
  if (GetParam().showsMeanwhile) {
    EXPECT_TRUE(WaitForAreaColour(0x20, 0x50, 0x70)) << "stderr: " << launcher->ReadStderr();
  }
  std::this_thread::sleep_for(4s);
  EXPECT_GE(RequestCount(GetParam().stallsTheLoginPage ? LOGIN_PATH : "/stalled"), 1u);
  RecordInputs(1);
  ExpectContained();
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, NeverFinishingTest,
    ::testing::Values(
        // The engine paints a page that is still loading once it has enough to show.
        Stall{"Document", NEVER_ENDING_DOCUMENT, true, true},
        Stall{"Image", "<img src='/stalled'>", false, true},
        Stall{"Frame", "<iframe src='/stalled'></iframe>", false, true},
        Stall{"Script", "<script src='/stalled'></script><p>after", false, false},
        Stall{"StyleSheet", "<link rel='stylesheet' href='/stalled'>", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hostile
