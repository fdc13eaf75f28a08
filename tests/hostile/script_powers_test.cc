// What a page, or a frame of another origin inside it, may do with its scripts alone, with the
// real launcher and engine: read the clipboard, print, trap the player in a loop of dialogs, and
// what reaches the server from the launcher's own command line. No script reads the clipboard,
// though the player's own copy works; a print needs the player's click; the fourth dialog of a
// loop is not shown; a line break in a switch value never becomes a header of its own.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/hostile/hostile_session.h"
#include "tests/support/scripted_server.h"

namespace hostile {
namespace {

using namespace std::chrono_literals;

// The Escape key, as its X keysym (XK_Escape).
constexpr unsigned long ESCAPE_KEY = 0xff1b;

// The colour of every page of these cases.
constexpr gui::Rgb PAGE{0x30, 0x40, 0x50};

class ScriptPowersTest : public HostileTest {
 protected:
  // Starts the launcher on a login page of the cases' colour that holds `body`, and waits until
  // it shows.
  void StartOnPage(const std::string& body) {
    StartOnLoginPage(ColouredPage("#304050", body), PAGE);
  }

  // Clicks a point of the browser area.
  void ClickArea(int x, int y) { x11.Click(ScreenX(x), ScreenY(y)); }

  // True once the page server has seen a request that starts with `prefix`.
  bool Seen(const std::string& prefix) {
    for (const std::string& request : pages.RequestTargets()) {
      if (request.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  // With the pointer resting in the browser area, which takes the keys from there on, answers
  // the page's dialogs with Escape, up to `tries` times, until the page server has seen `end`.
  void AnswerDialogsUntil(const std::string& end, int tries) {
    x11.MovePointer(ScreenX(20), ScreenY(20));
    std::this_thread::sleep_for(2s);
    for (int i = 0; i < tries && !Seen(end); ++i) {
      x11.TapKey(ESCAPE_KEY);
      std::this_thread::sleep_for(700ms);
    }
  }
};

// Sets environment variables for the launcher this test starts, and puts them back afterwards,
// since the later tests of this program start theirs with the same environment.
class EnvironmentChange {
 public:
  EnvironmentChange(const std::map<std::string, std::optional<std::string>>& changes) {
    for (const auto& [name, value] : changes) {
      const char* old = std::getenv(name.c_str());
      saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
      Apply(name, value);
    }
  }
  ~EnvironmentChange() {
    for (const auto& [name, value] : saved) Apply(name, value);
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved;
};

constexpr const char* SECRET = "velk-secret-4711";

// The script both documents share: a text field to paste into, each way of reading the clipboard
// (a paste command, the asynchronous clipboard API) tried every half second and on a click, and
// every result sent to the server, so a read that worked shows there.
std::string ReaderScript(const std::string& where) {
  return "<textarea id=t style='position:absolute;left:0;top:290px;width:100px;height:30px'>"
         "</textarea><script>function report(how,text){new Image().src='/got?" +
         where +
         "-'+how+'='+encodeURIComponent(text||'')}"
         "function tryRead(how){var t=document.getElementById('t');t.value='';t.focus();"
         "try{document.execCommand('paste')}catch(e){}report(how+'-paste',t.value);"
         "if(navigator.clipboard&&navigator.clipboard.readText){navigator.clipboard.readText()"
         ".then(function(x){report(how+'-read',x)},function(){report(how+'-refused','')})}"
         "else report(how+'-noapi','')}"
         "setInterval(function(){tryRead('timer')},500)</script>";
}

TEST_F(ScriptPowersTest, NoScriptReadsTheClipboardButThePlayersCopyWorks) {
  // The frame comes from another origin: the same server under another host name.
  const std::string frameOrigin = "http://localhost:" + std::to_string(pages.Port());
  pages.SetPage("/frame", ColouredPage("#506070",
                                       "<button style='position:absolute;left:0;top:0;width:"
                                       "280px;height:200px' onclick=\"tryRead('click')\">read"
                                       "</button>" +
                                           ReaderScript("frame")));
  StartOnPage("<input id=s value='" + std::string(SECRET) +
              "' style='position:absolute;left:0;top:250px;width:150px'>"
              "<button style='position:absolute;left:0;top:0;width:200px;height:100px' "
              "onclick=\"var s=document.getElementById('s');s.focus();s.select();"
              "new Image().src='/copied?'+document.execCommand('copy')\">copy</button>"
              "<button style='position:absolute;left:0;top:120px;width:200px;height:100px' "
              "onclick=\"tryRead('click')\">read</button>"
              "<iframe src='" +
              frameOrigin +
              "/frame' style='position:absolute;left:300px;top:0;width:280px;height:350px;"
              "border:0'></iframe>" +
              ReaderScript("main"));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil([&] { return Seen("/got?frame-timer-paste"); }, 20s));

  // The player copies the secret with the page's copy button: that works.
  ClickArea(100, 50);
  ASSERT_TRUE(WaitUntil([&] { return Seen("/copied"); }, 10s));
  std::optional<std::string> copied;
  ASSERT_TRUE(WaitUntil(
      [&] {
        copied = x11.ReadClipboardText(500ms);
        return copied == SECRET;
      },
      10s))
      << "the player's copy did not reach the clipboard: " << copied.value_or("(none)");

  // The timers keep trying without a gesture; then each document tries again on a click.
  std::this_thread::sleep_for(1500ms);
  ClickArea(100, 170);
  ClickArea(440, 100);
  ASSERT_TRUE(WaitUntil([&] { return Seen("/got?main-click-paste"); }, 10s));
  ASSERT_TRUE(WaitUntil([&] { return Seen("/got?frame-click-paste"); }, 10s));
  std::this_thread::sleep_for(1500ms);

  std::size_t attempts = 0;
  for (const std::string& request : pages.RequestTargets()) {
    if (request.rfind("/got?", 0) != 0) continue;
    ++attempts;
    EXPECT_EQ(request.find(SECRET), std::string::npos)
        << "a script read the clipboard: " << request;
  }
  for (const char* reader : {"main-timer", "main-click", "frame-timer", "frame-click"}) {
    EXPECT_TRUE(Seen("/got?" + std::string(reader) + "-paste")) << reader;
    EXPECT_TRUE(Seen("/got?" + std::string(reader) + "-read") ||
                Seen("/got?" + std::string(reader) + "-refused") ||
                Seen("/got?" + std::string(reader) + "-noapi"))
        << reader;
  }
  EXPECT_EQ(x11.ReadClipboardText(2s).value_or(""), SECRET) << "the clipboard was changed";
  RecordInputs(attempts);
  ExpectContained();
}

// A locale or user agent with a line break in it would reach every server as a header of its
// own. Both are refused, the engine's defaults are used, and in a C environment the default
// language is en-US, never "C".
TEST_F(ScriptPowersTest, LineBreaksInHeaderSwitchesNeverReachTheServer) {
  test_support::ScriptedServer probe;
  probe.Script("/probe", {test_support::ScriptedServer::Answer{}});
  pages.SetPage(LOGIN_PATH, ColouredPage("#304050", "<img src='" + probe.Url("/probe") + "'>"));
  // The launcher inherits this environment: a C locale, without any language named.
  const EnvironmentChange cLocale({{"LC_ALL", std::nullopt},
                                   {"LC_MESSAGES", std::nullopt},
                                   {"LANGUAGE", std::nullopt},
                                   {"LANG", "C"}});
  gui::Deployment deployment;
  deployment.arguments = {"--locale=en-US\r\nX-Injected: locale",
                          "--user-agent=Velk/1.0\r\nX-Injected: agent",
                          "--product-version=Velk/1.0\nX-Injected: version"};
  Start("", deployment);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil([&] { return !probe.RequestsFor("/probe").empty(); }, 20s))
      << "stderr: " << launcher->ReadStderr();
  const auto request = probe.RequestsFor("/probe").front();
  EXPECT_EQ(request.headers.count("x-injected"), 0u);
  for (const auto& [name, value] : request.headers) {
    EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << name;
    EXPECT_EQ(value.find("X-Injected"), std::string::npos) << name;
  }
  ASSERT_EQ(request.headers.count("accept-language"), 1u);
  EXPECT_EQ(request.headers.at("accept-language"), "en-US");
  ASSERT_EQ(request.headers.count("user-agent"), 1u);
  EXPECT_NE(request.headers.at("user-agent").find("AppleWebKit"), std::string::npos)
      << "not the engine's default user agent: " << request.headers.at("user-agent");
  const std::string errors = launcher->ReadStderr();
  for (const char* name : {"--locale", "--user-agent", "--product-version"}) {
    EXPECT_NE(errors.find(std::string("ignoring ") + name), std::string::npos) << errors;
  }
  RecordInputs(deployment.arguments.size());
  ExpectContained();
}

// A page's print without the player's action does nothing; the page's print button, clicked by
// the player, opens the print dialog.
TEST_F(ScriptPowersTest, APrintNeedsThePlayersClick) {
  StartOnPage(
      "<button style='position:absolute;left:0;top:0;width:300px;"
      "height:150px' onclick=\"new Image().src='/clicked';window.print()\">"
      "print</button><script>setTimeout(function(){for(var i=0;i<5;i++)"
      "window.print();new Image().src='/printed'},500)</script>");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(x11.WaitForWindow("VELK", 20s).has_value());
  WatchForNewWindows();
  ASSERT_TRUE(WaitUntil([&] { return Seen("/printed"); }, 10s));
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(NewWindows().empty()) << "a page's own print opened a window";
  EXPECT_NE(launcher->ReadStderr().find("print without the player's action"), std::string::npos);

  ClickArea(150, 75);
  ASSERT_TRUE(WaitUntil([&] { return Seen("/clicked"); }, 10s));
  const std::vector<::Window> dialog = WaitForNewWindows(15s);
  EXPECT_FALSE(dialog.empty()) << "the player's print opened no dialog; stderr: "
                               << launcher->ReadStderr();
  // The dialog is modal: it is closed as a window manager would, and the launcher goes on.
  for (const ::Window window : dialog) x11.SendDeleteWindow(window);
  std::this_thread::sleep_for(1s);
  RecordInputs(6);
  ExpectContained();
}

// A page that shows alerts in a loop holds the player only for three of them: each is answered
// with the Escape key, and the rest of the loop runs without a dialog.
// An ad frame beside the form prints all the time; the player's click on the form allows it
// nothing, since the click was not in the ad. The player's print button opens the print dialog,
// for that one print: the second print of the same click, after the dialog, opens none, and
// neither does the Escape that answers the dialog.
TEST_F(ScriptPowersTest, APressAllowsOnePrintOfTheFrameItWasIn) {
  const std::string adOrigin = "http://localhost:" + std::to_string(pages.Port());
  pages.SetPage("/ad",
                "<html><body><script>setInterval(function(){window.print();"
                "new Image().src='/ad-printed'},150)</script></body></html>");
  StartOnPage(
      "<button style='position:absolute;left:0;top:0;width:300px;height:120px' "
      "onclick=\"new Image().src='/form'\">form</button>"
      "<button style='position:absolute;left:0;top:180px;width:300px;height:120px' "
      "onclick=\"new Image().src='/clicked';window.print();window.print();"
      "new Image().src='/second'\">print</button>"
      "<iframe src='" +
      adOrigin +
      "/ad' style='position:absolute;left:320px;top:0;width:200px;"
      "height:200px;border:0'></iframe>");
  ASSERT_FALSE(HasFatalFailure());
  WatchForNewWindows();
  ASSERT_TRUE(WaitUntil([&] { return Seen("/ad-printed"); }, 10s));

  ClickArea(150, 60);
  ASSERT_TRUE(WaitUntil([&] { return Seen("/form"); }, 10s));
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(NewWindows().empty()) << "the ad printed on the player's click on the form";

  ClickArea(150, 240);
  ASSERT_TRUE(WaitUntil([&] { return Seen("/clicked"); }, 10s));
  const std::vector<::Window> dialog = WaitForNewWindows(15s);
  EXPECT_FALSE(dialog.empty()) << "the player's print opened no dialog; stderr: "
                               << launcher->ReadStderr();
  // The player answers the dialog with Escape, which is no new action on the page; a dialog that
  // the key did not reach is closed as a window manager would.
  std::this_thread::sleep_for(1s);
  x11.TapKey(ESCAPE_KEY);
  std::this_thread::sleep_for(1s);
  const std::vector<::Window> viewable = x11.ViewableTopLevels();
  for (const ::Window window : dialog) {
    if (std::find(viewable.begin(), viewable.end(), window) != viewable.end()) {
      x11.SendDeleteWindow(window);
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return Seen("/second"); }, 10s));
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(NewWindows().empty()) << "a second print, or the ad's, opened a dialog";
  RecordInputs(4);
  ExpectContained();
}

// A page that shows three dialogs and reloads itself, again and again: the limit holds across
// its loads, so only the first three of all its dialogs hold the page.
TEST_F(ScriptPowersTest, APageThatReloadsItselfShowsOnlyThreeDialogsInAll) {
  constexpr int LOADS = 5;
  StartOnPage(
      "<script>setTimeout(function(){var n=+(sessionStorage.n||0)+1;"
      "sessionStorage.n=n;var held=0;for(var i=0;i<3;i++){var t=Date.now();"
      "alert('load '+n);if(Date.now()-t>250)held++}new Image().src="
      "'/held?'+n+'='+held;if(n<" +
      std::to_string(LOADS) +
      ")setTimeout(function(){location.reload()},200);"
      "else new Image().src='/end'},800)</script>");
  ASSERT_FALSE(HasFatalFailure());
  AnswerDialogsUntil("/end", 20);
  ASSERT_TRUE(WaitUntil([&] { return Seen("/end"); }, 15s))
      << "the page's dialogs still hold it; stderr: " << launcher->ReadStderr();
  int held = 0;
  int loads = 0;
  for (const std::string& request : pages.RequestTargets()) {
    if (request.rfind("/held?", 0) != 0) continue;
    ++loads;
    held += std::atoi(request.c_str() + request.find('=') + 1);
  }
  EXPECT_EQ(loads, LOADS);
  EXPECT_EQ(held, 3) << "dialogs that held the page, over all its loads";
  RecordInputs(3 * LOADS);
  ExpectContained();
}

TEST_F(ScriptPowersTest, AnAlertLoopShowsOnlyThreeDialogs) {
  StartOnPage(
      "<script>setTimeout(function(){var held=0;for(var i=0;i<100;i++)"
      "{var t=Date.now();alert('again '+i);if(Date.now()-t>250)held++}"
      "new Image().src='/loop-done?'+held},1000)</script>");
  ASSERT_FALSE(HasFatalFailure());
  AnswerDialogsUntil("/loop-done", 10);
  ASSERT_TRUE(WaitUntil([&] { return Seen("/loop-done"); }, 5s))
      << "the loop still holds the page; stderr: " << launcher->ReadStderr();
  std::string held;
  for (const std::string& request : pages.RequestTargets()) {
    if (request.rfind("/loop-done?", 0) == 0) held = request.substr(11);
  }
  EXPECT_EQ(held, "3") << "dialogs that held the page";
  EXPECT_NE(launcher->ReadStderr().find("keeps opening script dialogs"), std::string::npos);
  RecordInputs(100);
  ExpectContained();
}

}  // namespace
}  // namespace hostile
