// Pages that ask for new windows, with the real launcher and engine: a flood of popups at once,
// popups to addresses that are not web pages, and popups that name the developer tools. The
// launcher never shows a popup and closes every one; it hands a web address to the desktop's
// default handler, at most three in ten seconds, and it hands nothing else to the desktop at all.
// The recording default handler is registered for every scheme tried, so whatever reached the
// desktop would be recorded.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/gui/url_recorder.h"
#include "tests/hostile/hostile_session.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PopupTest : public HostileTest {
 protected:
  // Starts the launcher and watches for top-level windows from the moment its own is up: the
  // browser host window is a child of the main window, so the main window is its only one.
  void StartWatching() {
    Start();
    if (HasFatalFailure()) return;
    WatchForNewWindows();
  }

  // The top-level windows mapped since StartWatching that are not the launcher's own.
  std::vector<::Window> ShownPopups() { return NewWindows(); }

  // The number that the page sent to `path` as its query, or -1 while it has sent none.
  int ReportedNumber(const std::string& path) {
    for (const std::string& request : pages.RequestTargets()) {
      if (request.rfind(path + "?", 0) == 0) return std::atoi(request.c_str() + path.size() + 1);
    }
    return -1;
  }
};

// The page's script opens every popup in one go once it runs, keeps what window.open returned,
// and some seconds later reports how many of those windows are closed.
std::string PopupPage(const std::vector<std::string>& openCalls, int reportAfterMs) {
  std::string script = "var opened=[],ids=[];function add(w,i){if(w){opened.push(w);ids.push(i)}}";
  script += "setTimeout(function(){";
  for (std::size_t i = 0; i < openCalls.size(); ++i) {
    script += "try{add(" + openCalls[i] + "," + std::to_string(i) + ")}catch(e){}";
  }
  script +=
      "setTimeout(function(){var n=0,left=[];for(var i=0;i<opened.length;i++){if(opened[i]"
      ".closed)n++;else left.push(ids[i])}new Image().src='/left?'+left.join(',');"
      "new Image().src='/opened?'+opened.length;new Image().src='/closed?'+n},";
  script += std::to_string(reportAfterMs) + ")},500)";
  return ColouredPage("#304050", "<script>" + script + "</script>");
}

// A page that opens popups in a loop, with no action of the player's, would start the default
// browser every time; only the first three reach the desktop, every popup is closed, and the
// flood is one line on standard error.
TEST_F(PopupTest, FiveHundredPopupsAtOnceReachTheDesktopOnlyThreeTimes) {
  gui::UrlRecorder recorder;
  constexpr int POPUPS = 500;
  std::vector<std::string> calls;
  std::set<std::string> addresses;
  for (int i = 0; i < POPUPS; ++i) {
    const std::string address = "http://" + pages.HostPort() + "/outside/" + std::to_string(i);
    addresses.insert(address);
    calls.push_back("window.open(" + ScriptString(address) + ")");
  }
  pages.SetPage(LOGIN_PATH, PopupPage(calls, 10000));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();

  ASSERT_TRUE(WaitUntil([&] { return ReportedNumber("/closed") >= 0; }, 60s));
  EXPECT_EQ(ReportedNumber("/opened"), POPUPS) << "the engine refused popups";
  EXPECT_EQ(ReportedNumber("/closed"), POPUPS) << "popups were left open";
  std::this_thread::sleep_for(1s);
  const std::vector<std::string> opened = recorder.Opened();
  EXPECT_EQ(opened.size(), 3u) << ::testing::PrintToString(opened);
  for (const std::string& address : opened) EXPECT_EQ(addresses.count(address), 1u) << address;
  const std::string errors = launcher->ReadStderr();
  std::size_t floodLines = 0;
  for (std::size_t at = errors.find("popups in 10 s"); at != std::string::npos;
       at = errors.find("popups in 10 s", at + 1)) {
    ++floodLines;
  }
  EXPECT_EQ(floodLines, 1u) << errors;
  EXPECT_EQ(RequestCount("/outside"), 0u) << "a popup loaded its page itself";
  EXPECT_TRUE(ShownPopups().empty()) << "a popup window was shown";
  RecordInputs(POPUPS);
  ExpectContained();
}

TEST_F(PopupTest, PopupsToAddressesThatAreNotWebPagesReachNothing) {
  const std::vector<std::string> schemes = {
      "file",  "javascript",  "data",        "smb",           "velk-custom", "c",
      "about", "mailto",      "ftp",         "steam",         "blob",        "ws",
      "wss",   "view-source", "ms-settings", "ssh",           "irc",         "tel",
      "sftp",  "nfs",         "vnc",         "x-velk-handler"};
  gui::UrlRecorder recorder(schemes);
  // A file address is opened by the handler of the file's type, so the recorder takes those too.
  std::ofstream(fs::path(std::getenv("XDG_CONFIG_HOME")) / "mimeapps.list", std::ios::app)
      << "text/plain=velk-address-recorder.desktop\n"
      << "inode/directory=velk-address-recorder.desktop\n"
      << "application/x-shellscript=velk-address-recorder.desktop\n";
  const std::string localFile = fs::path(std::getenv("XDG_DATA_HOME")) / "secret.txt";
  std::ofstream(localFile) << "not for pages\n";

  const std::vector<std::string> addresses = {
      "file://" + localFile,
      "FILE://" + localFile,
      "file:" + localFile,
      "file://localhost/etc/hosts",
      "file:///",
      "javascript:void(document.title='x')",
      " javascript:void(0)",
      "JaVaScRiPt:void(0)",
      "java\tscript:void(0)",
      "data:text/html,<script>opener.document.title='x'</script>",
      "data:,plain",
      "DATA:text/plain;base64,aGk=",
      "smb://127.0.0.1/share",
      "SMB://host/share/file.txt",
      "velk-custom://run?x=1",
      "x-velk-handler:do-something",
      "steam://run/1",
      "ms-settings:privacy",
      "mailto:someone@example.test",
      "tel:+100",
      "ftp://127.0.0.1/pub/file.txt",
      "sftp://127.0.0.1/file",
      "ssh://127.0.0.1",
      "irc://127.0.0.1/channel",
      "nfs://127.0.0.1/export",
      "vnc://127.0.0.1",
      "ws://" + pages.HostPort() + "/socket",
      "wss://" + pages.HostPort() + "/socket",
      "view-source:http://" + pages.HostPort() + "/outside/source",
      "blob:http://" + pages.HostPort() + "/00000000-0000-0000-0000-000000000000",
      "about:config",
      "C:/x",
      "c:\\windows\\system32\\calc.exe",
      "C:x",
  };
  std::vector<std::string> calls;
  for (const std::string& address : addresses) {
    calls.push_back("window.open(" + ScriptString(address) + ")");
  }
  // The empty address and no address at all: the engine opens a blank page.
  calls.push_back("window.open('')");
  calls.push_back("window.open()");
  // A web address last, as the marker that the popups before it were dealt with.
  const std::string marker = "http://" + pages.HostPort() + "/outside/marker";
  calls.push_back("window.open(" + ScriptString(marker) + ")");
  pages.SetPage(LOGIN_PATH, PopupPage(calls, 5000));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();

  recorder.WaitForOpened(1, 20000);
  ASSERT_TRUE(WaitUntil([&] { return ReportedNumber("/closed") >= 0; }, 30s));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(recorder.Opened(), std::vector<std::string>{marker})
      << "stderr: " << launcher->ReadStderr();
  // Every popup is closed: at its first navigation, or at once when its address is never handed
  // on. The engine itself refuses file addresses from a web page and runs script addresses
  // inside the new blank page, so those popups never navigate. Only the ones with no address
  // stay open, hidden and blank, for their opener to send somewhere.
  std::string left;
  for (const std::string& request : pages.RequestTargets()) {
    if (request.rfind("/left?", 0) == 0) left = request.substr(6);
  }
  std::string blank;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    std::string call = calls[i];
    for (char& c : call) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool waiting = call == "window.open('')" || call == "window.open()";
    if (waiting) blank += (blank.empty() ? "" : ",") + std::to_string(i);
  }
  EXPECT_EQ(left, blank) << "the popups left open";
  EXPECT_EQ(ReportedNumber("/opened"), static_cast<int>(calls.size()));
  EXPECT_EQ(RequestCount("/outside"), 0u) << "a popup loaded its page itself";
  EXPECT_TRUE(ShownPopups().empty()) << "a popup window was shown";
  RecordInputs(calls.size() - 1);
  ExpectContained();
}

// A blank popup stays open as long as nothing navigates it, and its opener may write into it.
// Whatever the popup then does to get a window of its own on the screen, nothing is shown and
// nothing reaches the desktop.
TEST_F(PopupTest, ABlankPopupCannotPutAWindowOnTheScreen) {
  gui::UrlRecorder recorder;
  const std::string web = "http://" + pages.HostPort() + "/outside/grand";
  const std::vector<std::string> attempts = {
      "w.open('')",
      "w.open(" + ScriptString(web) + ")",
      "w.eval(\"window.open('about:blank')\")",
      "w.document.write(\"<script>window.open('')<\\/script>\")",
      "w.focus()",
      "w.moveTo(0,0)",
      "w.resizeTo(400,300)",
  };
  std::string script = "setTimeout(function(){var w=window.open();var made=0;";
  for (const std::string& attempt : attempts) {
    script += "try{var g=" + attempt +
              ";if(g&&g.document){made++;g.document.write(\"<body style='background:#f00'>"
              "</body>\")}}catch(e){}";
  }
  script += "new Image().src='/made?'+made+'&blank='+(w?1:0)},500)";
  pages.SetPage(LOGIN_PATH, ColouredPage("#304050", "<script>" + script + "</script>"));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/made") == 1; }, 10s));
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(ShownPopups().empty()) << "a window was shown; stderr: " << launcher->ReadStderr();
  EXPECT_EQ(ReportedNumber("/made"), 0) << "the popup got a window of its own";
  EXPECT_TRUE(recorder.Opened().empty()) << ::testing::PrintToString(recorder.Opened());
  RecordInputs(attempts.size());
  ExpectContained();
}

// A popup whose address names the developer tools is a popup like any other: no window opens,
// the launcher fetches nothing, and only a web address reaches the desktop.
TEST_F(PopupTest, PopupsThatNameTheDeveloperToolsOpenNoWindow) {
  gui::UrlRecorder recorder({"chrome-devtools"});
  const std::string web =
      "http://" + pages.HostPort() + "/outside/devtools.html?ws=chrome-devtools:1";
  const std::vector<std::string> addresses = {
      "chrome-devtools://devtools/bundled/inspector.html",
      "chrome-devtools:" + std::string("//devtools/") + pages.HostPort(),
      "about:blank#chrome-devtools:",
      "data:text/html,chrome-devtools:<script>document.title='x'</script>",
      web,
  };
  std::vector<std::string> calls;
  for (const std::string& address : addresses) {
    calls.push_back("window.open(" + ScriptString(address) + ")");
  }
  pages.SetPage(LOGIN_PATH, PopupPage(calls, 3000));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();
  ASSERT_TRUE(WaitUntil([&] { return ReportedNumber("/closed") >= 0; }, 30s));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(ShownPopups().empty()) << "a window was shown; stderr: " << launcher->ReadStderr();
  EXPECT_EQ(recorder.Opened(), std::vector<std::string>{web});
  EXPECT_EQ(RequestCount("/outside"), 0u) << "the launcher fetched a popup's page";
  // None is blank ("about:blank" with more after it is not), so all are closed by the report.
  EXPECT_EQ(ReportedNumber("/closed"), static_cast<int>(addresses.size()));
  RecordInputs(addresses.size());
  ExpectContained();
}

// The payment pages' pattern: a blank popup first, sent to the cashier once its address is known.
// Sent at once, twelve seconds later, or after its opener wrote into it under a name, each
// address reaches the desktop once, and the popup never loads it itself nor shows.
TEST_F(PopupTest, BlankPopupsReachTheDesktopWhenTheirOpenerSendsThem) {
  gui::UrlRecorder recorder;
  const std::string base = "http://" + pages.HostPort() + "/outside/";
  const std::string script =
      "setTimeout(function(){var now=window.open('about:blank');now.location=" +
      ScriptString(base + "now") +
      ";var late=window.open('about:blank');"
      "var named=window.open('','cashier');named.document.write('<p>\u6b63\u5728\u8df3\u8f6c</p>');"
      "setTimeout(function(){named.location=" +
      ScriptString(base + "named") +
      "},2000);setTimeout(function(){late.location=" + ScriptString(base + "late") +
      "},12000);new Image().src='/opened'},500)";
  pages.SetPage(LOGIN_PATH, ColouredPage("#304050", "<script>" + script + "</script>"));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/opened") == 1; }, 10s));
  const std::vector<std::string> opened = recorder.WaitForOpened(3, 30000);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(recorder.Opened(),
            (std::vector<std::string>{base + "now", base + "named", base + "late"}))
      << "stderr: " << launcher->ReadStderr();
  EXPECT_EQ(RequestCount("/outside"), 0u) << "a popup loaded its page itself";
  EXPECT_TRUE(ShownPopups().empty()) << "a popup window was shown";
  RecordInputs(3);
  ExpectContained();
}

// Blank popups that their opener keeps and never sends anywhere: only the newest few wait, the
// older ones are closed, once said on standard error, and a waiting one still reaches the
// desktop when it is sent on.
TEST_F(PopupTest, OnlyAFewBlankPopupsWaitAndTheOldestGoFirst) {
  gui::UrlRecorder recorder;
  constexpr int POPUPS = 12;
  const std::string address = "http://" + pages.HostPort() + "/outside/newest";
  const std::string script =
      "setTimeout(function(){var kept=[];for(var i=0;i<" + std::to_string(POPUPS) +
      ";i++)kept.push(window.open(i%2?'':'about:blank'));setTimeout(function(){var left=[];"
      "for(var i=0;i<kept.length;i++)if(!kept[i].closed)left.push(i);new Image().src='/left?'+"
      "left.join(',');kept[kept.length-1].location=" +
      ScriptString(address) + "},3000)},500)";
  pages.SetPage(LOGIN_PATH, ColouredPage("#304050", "<script>" + script + "</script>"));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();
  EXPECT_EQ(recorder.WaitForOpened(1, 20000), std::vector<std::string>{address});
  std::string left;
  for (const std::string& request : pages.RequestTargets()) {
    if (request.rfind("/left?", 0) == 0) left = request.substr(6);
  }
  EXPECT_EQ(left, "8,9,10,11") << "the popups still open";
  const std::string errors = launcher->ReadStderr();
  EXPECT_EQ(errors.find("wait for their pages"), errors.rfind("wait for their pages")) << errors;
  EXPECT_NE(errors.find("wait for their pages"), std::string::npos) << errors;
  EXPECT_TRUE(ShownPopups().empty()) << "a popup window was shown";
  RecordInputs(POPUPS);
  ExpectContained();
}

// A player who pays four times presses the pay button four times; each press opens its blank
// popup, which the page sends to the cashier a moment later. The player's own popups are not
// a flood: all four reach the desktop, though the page's own are held to three in ten seconds.
TEST_F(PopupTest, FourPressesOnAPayButtonOpenFourCashiers) {
  gui::UrlRecorder recorder;
  const std::string base = "http://" + pages.HostPort() + "/outside/pay?";
  const std::string page =
      "<button style='position:absolute;left:0;top:0;width:300px;height:150px' onclick=\""
      "var w=window.open('about:blank');var n=++window.pays;new Image().src='/pressed?'+n;"
      "setTimeout(function(){w.location='" +
      base + "'+n},400)\">pay</button><script>window.pays=0</script>";
  pages.SetPage(LOGIN_PATH, ColouredPage("#304050", page));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();
  for (int press = 1; press <= 4; ++press) {
    x11.Click(ScreenX(150), ScreenY(75));
    ASSERT_TRUE(WaitUntil([&] { return ReportedNumber("/pressed") >= 0; }, 10s));
    if (press < 4) std::this_thread::sleep_for(2500ms);
  }
  recorder.WaitForOpened(4, 10000);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(recorder.Opened(),
            (std::vector<std::string>{base + "1", base + "2", base + "3", base + "4"}))
      << "stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(ShownPopups().empty()) << "a popup window was shown";
  RecordInputs(4);
  ExpectContained();
}

// The resident memory of the launcher's web processes together, in KiB.
long WebProcessMemory(const std::vector<pid_t>& processes) {
  long total = 0;
  for (const pid_t pid : processes) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) total += std::atol(line.c_str() + 6);
    }
  }
  return total;
}

// Popups that are never handed on, and blank ones that their opener never sends anywhere, do
// not stay behind: after a burst of three hundred, every refused one is closed for its opener
// too, only the newest few blank ones wait, none was shown, and the web process's memory is back
// within a bound.
TEST_F(PopupTest, ThreeHundredRefusedPopupsLeaveNothingBehind) {
  gui::UrlRecorder recorder;
  std::vector<std::string> calls;
  for (int i = 0; i < 300; ++i) {
    switch (i % 4) {
      case 0:
        calls.push_back("window.open('file:///etc/hosts?" + std::to_string(i) + "')");
        break;
      case 1:
        calls.push_back("window.open('javascript:void(" + std::to_string(i) + ")')");
        break;
      case 2:
        calls.push_back("window.open('data:text/html,<p>" + std::to_string(i) + "</p>')");
        break;
      default:
        calls.push_back("window.open('')");
    }
  }
  // The burst starts 3 s after the page, and the report comes 12 s later. The
  // opener keeps every tenth popup to see whether it closed; holding all of them would keep
  // their documents alive in the web process, for the opener's sake and not the launcher's.
  std::string script =
      "new Image().src='/ready';var opened=[],made=0;function keep(w,i){if(w){made++;"
      "if(i%10==0)opened.push(w)}}setTimeout(function(){";
  for (std::size_t i = 0; i < calls.size(); ++i) {
    script += "try{keep(" + calls[i] + "," + std::to_string(i) + ")}catch(e){}";
  }
  script +=
      "setTimeout(function(){var n=0;for(var i=0;i<opened.length;i++)if(opened[i].closed)n++;"
      "new Image().src='/opened?'+made;new Image().src='/closed?'+n},12000)},3000)";
  pages.SetPage(LOGIN_PATH, ColouredPage("#304050", "<script>" + script + "</script>"));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/ready") == 1; }, 10s));
  const long before = WebProcessMemory(WebProcesses());
  long peak = before;
  ASSERT_TRUE(WaitUntil(
      [&] {
        peak = std::max(peak, WebProcessMemory(WebProcesses()));
        return ReportedNumber("/closed") >= 0;
      },
      40s));
  EXPECT_EQ(ReportedNumber("/opened"), 300);
  EXPECT_EQ(ReportedNumber("/closed"), 30) << "popups were left open";
  std::this_thread::sleep_for(2s);
  const long after = WebProcessMemory(WebProcesses());
  std::printf("[ memory   ] web processes: %ld KiB before, %ld KiB at the peak, %ld KiB after\n",
              before, peak, after);
  // Three hundred popups left alive kept about 86 MiB; closed, the allocators still keep some
  // 30-40 MiB of what they used, here.
  EXPECT_LT(after - before, 60 * 1024) << "KiB kept by the closed popups";
  EXPECT_TRUE(ShownPopups().empty()) << "a popup window was shown";
  EXPECT_TRUE(recorder.Opened().empty());
  RecordInputs(calls.size());
  ExpectContained();
}

}  // namespace
}  // namespace hostile
