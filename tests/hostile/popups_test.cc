// Pages that ask for new windows, with the real launcher and engine: a flood of popups at once,
// and popups to addresses that are not web pages. The launcher never shows a popup; it hands a
// web address to the desktop's default handler once and closes the popup, and it hands nothing
// else to the desktop at all. The recording default handler is registered for every scheme
// tried, so whatever reached the desktop would be recorded.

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
    x11.WatchTopLevelMaps();
    for (const ::Window window : x11.FindWindowsByClass("VELK")) own.insert(window);
  }

  // The top-level windows mapped since StartWatching that are not the launcher's own.
  std::vector<::Window> ShownPopups() {
    std::vector<::Window> shown;
    for (const ::Window window : x11.TakeMappedTopLevels()) {
      if (own.count(window) == 0) shown.push_back(window);
    }
    return shown;
  }

  // The number that the page sent to `path` as its query, or -1 while it has sent none.
  int ReportedNumber(const std::string& path) {
    for (const std::string& request : pages.Requests()) {
      if (request.rfind(path + "?", 0) == 0) return std::atoi(request.c_str() + path.size() + 1);
    }
    return -1;
  }

  std::set<::Window> own;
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

TEST_F(PopupTest, TwoHundredPopupsAtOnceEachReachTheDesktopOnceAndClose) {
  gui::UrlRecorder recorder;
  constexpr int POPUPS = 200;
  std::vector<std::string> calls;
  std::set<std::string> addresses;
  for (int i = 0; i < POPUPS; ++i) {
    const std::string address = "http://" + pages.host() + "/outside/" + std::to_string(i);
    addresses.insert(address);
    calls.push_back("window.open(" + ScriptString(address) + ")");
  }
  pages.SetPage(LOGIN_PATH, PopupPage(calls, 10000));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();

  const std::vector<std::string> opened = recorder.WaitForOpened(POPUPS, 60000);
  EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()), addresses)
      << "stderr: " << launcher->ReadStderr();
  ASSERT_TRUE(WaitUntil([&] { return ReportedNumber("/closed") >= 0; }, 30s));
  EXPECT_EQ(ReportedNumber("/opened"), POPUPS) << "the engine refused popups";
  EXPECT_EQ(ReportedNumber("/closed"), POPUPS) << "popups were left open";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(recorder.Opened().size(), static_cast<std::size_t>(POPUPS)) << "handed on twice";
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
      "ws://" + pages.host() + "/socket",
      "wss://" + pages.host() + "/socket",
      "view-source:http://" + pages.host() + "/outside/source",
      "blob:http://" + pages.host() + "/00000000-0000-0000-0000-000000000000",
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
  const std::string marker = "http://" + pages.host() + "/outside/marker";
  calls.push_back("window.open(" + ScriptString(marker) + ")");
  pages.SetPage(LOGIN_PATH, PopupPage(calls, 5000));
  StartWatching();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x40, 0x50)) << "stderr: " << launcher->ReadStderr();

  recorder.WaitForOpened(1, 20000);
  ASSERT_TRUE(WaitUntil([&] { return ReportedNumber("/closed") >= 0; }, 30s));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(recorder.Opened(), std::vector<std::string>{marker})
      << "stderr: " << launcher->ReadStderr();
  // Every popup is closed at its first navigation. The engine itself refuses file addresses
  // from a web page and runs script addresses inside the new blank page, so those popups, like
  // the ones with no address, never navigate: they stay open, hidden and blank, for their opener
  // to send somewhere, and only then do they go to the desktop (web addresses) or away.
  std::string left;
  for (const std::string& request : pages.Requests()) {
    if (request.rfind("/left?", 0) == 0) left = request.substr(6);
  }
  std::string blank;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    std::string call = calls[i];
    for (char& c : call) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool navigates = call.find("'file:") == std::string::npos &&
                           call.find("script:") == std::string::npos && call != "window.open('')" &&
                           call != "window.open()";
    if (!navigates) blank += (blank.empty() ? "" : ",") + std::to_string(i);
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
  const std::string web = "http://" + pages.host() + "/outside/grand";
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

}  // namespace
}  // namespace hostile
