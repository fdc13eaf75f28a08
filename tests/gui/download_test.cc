// Downloads with the real launcher, the real engine and real servers on 127.0.0.1: a user clicks
// a link in the browser area and the file lands in the Documents folder of the session's
// temporary home, written by the launcher under a name that never overwrites another file.

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo/server/pattern.h"
#include "demo/tests/server_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/gui/notification_server.h"
#include "tests/gui/url_recorder.h"
#include "tests/support/file_hash.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

namespace gui {

using test_support::FileHash;
using test_support::Geometry;
using test_support::Rgb;
using test_support::SameColour;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::WaitUntil;

// A page that is one link covering the whole browser area, in one colour, so a click anywhere
// in the area follows it and a screenshot tells that the page is shown.
std::string LinkPage(const std::string& colour, const std::string& address) {
  return "<html><body style='margin:0'><a id='file' href='" + address +
         "' style='display:block;width:100%;height:100vh;background:" + colour +
         "'></a></body></html>";
}

// The SHA-256 of `size` bytes of the demo server's generated content, as lower-case hex.
std::string PatternHash(std::uint64_t size) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<std::uint8_t> block(1 << 20);
  for (std::uint64_t offset = 0; offset < size; offset += block.size()) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - offset));
    demo::FillPattern(offset, block.data(), length);
    g_checksum_update(checksum, block.data(), static_cast<gssize>(length));
  }
  std::string hex = g_checksum_get_string(checksum);
  g_checksum_free(checksum);
  return hex;
}

// True when the file holds the first bytes of the generated content, as many as it has.
bool HoldsPatternPrefix(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> block(1 << 16);
  std::vector<std::uint8_t> expected(block.size());
  std::uint64_t offset = 0;
  while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0) {
    const auto length = static_cast<std::size_t>(file.gcount());
    demo::FillPattern(offset, expected.data(), length);
    if (std::memcmp(block.data(), expected.data(), length) != 0) return false;
    offset += length;
  }
  return true;
}

std::uintmax_t SizeOf(const std::string& path) {
  std::error_code code;
  const std::uintmax_t size = fs::file_size(path, code);
  return code ? 0 : size;
}

// An attachment announced whole of which a server sends only the first half before it drops the
// connection, as a server that fails half way through would; every request gets the same.
constexpr std::size_t DROPPED_FULL_SIZE = 4 << 20;
constexpr std::size_t DROPPED_SENT_SIZE = DROPPED_FULL_SIZE / 2;

test_support::ScriptedServer::Answer DroppedAttachment() {
  test_support::ScriptedServer::Answer answer;
  answer.headers = {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"broken.bin\""}};
  answer.body.resize(DROPPED_SENT_SIZE);
  demo::FillPattern(0, reinterpret_cast<std::uint8_t*>(answer.body.data()), answer.body.size());
  answer.announcedLength = DROPPED_FULL_SIZE;
  return answer;
}

// The Documents folder the launcher uses: XDG_DOCUMENTS_DIR of the user-dirs settings when they
// name one, otherwise "Documents" in the home folder.
std::string DocumentsFolder(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string settings =
      (config != nullptr && *config != '\0' ? std::string(config) : home + "/.config") +
      "/user-dirs.dirs";
  std::ifstream file(settings);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value;
  }
  return home + "/Documents";
}

class DownloadTest : public LauncherSessionTest {
 protected:
  void SetUp() override {
    // The folder is emptied before each test, so only the harness's temporary home may be used.
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home != nullptr && std::string(home).find("/velk-session.") != std::string::npos)
        << "run under scripts/xvfb-session.sh, which gives a temporary home";
    documents = DocumentsFolder(home);
    ASSERT_EQ(documents.rfind(std::string(home) + "/", 0), 0u) << documents;
    std::error_code ignored;
    fs::remove_all(documents, ignored);
  }

  void ClickArea() { x11.Click(ScreenX(AREA_WIDTH / 2), ScreenY(AREA_HEIGHT / 2)); }

  // Waits until the file in the Documents folder has `size` bytes and no descriptor of the
  // launcher refers to it any more, that is, until the launcher has finished with it.
  bool WaitForClosedFile(const std::string& name, std::uintmax_t size,
                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string path = documents + "/" + name;
      if (fs::exists(path) && SizeOf(path) == size && !LauncherHasOpen(path)) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // True when a descriptor of the running launcher refers to `path`.
  bool LauncherHasOpen(const std::string& path) {
    const std::string executable = launcher->folder() + "/velk-launcher";
    std::error_code code;
    for (const auto& process : fs::directory_iterator("/proc", code)) {
      std::error_code unreadable;
      if (fs::read_symlink(process.path() / "exe", unreadable) != executable) continue;
      for (const auto& descriptor : fs::directory_iterator(process.path() / "fd", unreadable)) {
        std::error_code gone;
        if (fs::read_symlink(descriptor.path(), gone) == path) return true;
      }
    }
    return false;
  }

  std::set<std::string> DocumentsEntries() {
    std::set<std::string> names;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(documents, code)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::string documents;
};

TEST_F(DownloadTest, ADownloadLinkLandsAsReportPdfAndAgainAsReport1Pdf) {
  constexpr std::uint64_t SIZE = 3 * 1024 * 1024 + 17;
  demo::testing::ServerProcess server;
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH,
                LinkPage("#2050a0", "http://127.0.0.1:" + std::to_string(server.Port()) +
                                        "/demo/files/report.pdf?size=" + std::to_string(SIZE)));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x20, 0x50, 0xa0)) << "stderr: " << launcher->ReadStderr();

  ClickArea();
  ASSERT_TRUE(WaitForClosedFile("report.pdf", SIZE, 60s))
      << "Documents: " << ::testing::PrintToString(DocumentsEntries())
      << "\nstderr: " << launcher->ReadStderr();
  const std::string expected = PatternHash(SIZE);
  EXPECT_EQ(FileHash(documents + "/report.pdf"), expected);
  EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"report.pdf"})
      << "the engine leaves nothing of its own in the Documents folder";

  // The page stays where it was, so the same link is clicked again.
  ASSERT_TRUE(WaitForAreaColour(0x20, 0x50, 0xa0));
  ClickArea();
  ASSERT_TRUE(WaitForClosedFile("report (1).pdf", SIZE, 60s))
      << "Documents: " << ::testing::PrintToString(DocumentsEntries())
      << "\nstderr: " << launcher->ReadStderr();
  EXPECT_EQ(FileHash(documents + "/report (1).pdf"), expected);
  EXPECT_EQ(FileHash(documents + "/report.pdf"), expected) << "the first file is untouched";
  EXPECT_EQ(DocumentsEntries(), (std::set<std::string>{"report.pdf", "report (1).pdf"}));
  EXPECT_TRUE(launcher->IsRunning());
}

TEST_F(DownloadTest, A200MiBFileArrivesWithIdenticalBytes) {
  constexpr std::uint64_t SIZE = 200ull * 1024 * 1024;
  demo::testing::ServerProcess server;
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH,
                LinkPage("#3a6a2a", "http://127.0.0.1:" + std::to_string(server.Port()) +
                                        "/demo/files/velk-patch.bin?size=" + std::to_string(SIZE)));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x3a, 0x6a, 0x2a)) << "stderr: " << launcher->ReadStderr();

  ClickArea();
  ASSERT_TRUE(WaitForClosedFile("velk-patch.bin", SIZE, 240s))
      << "size so far: " << SizeOf(documents + "/velk-patch.bin")
      << "\nstderr: " << launcher->ReadStderr();
  const std::string path = documents + "/velk-patch.bin";
  const std::string landed = FileHash(path);
  const std::string expected = PatternHash(SIZE);
  EXPECT_EQ(landed, expected);
  if (landed != expected) {
    EXPECT_TRUE(HoldsPatternPrefix(path)) << "the bytes differ, not only the length";
  }
  EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"velk-patch.bin"});
}

// A popup never loads anything itself, a download included: its first navigation hands the
// address to the desktop's default handler and closes the popup before anything is fetched, so
// the player's web browser makes the download and nothing lands in the Documents folder.
TEST_F(DownloadTest, ADownloadOpenedInAPopupThatHasNoDocumentClosesThatPopup) {
  test_support::ScriptedServer files;
  test_support::ScriptedServer::Answer report;
  report.contentType = "application/pdf";
  report.headers = {{"Content-Disposition", "attachment; filename=\"report.pdf\""}};
  report.body.resize(65536);
  demo::FillPattern(0, reinterpret_cast<std::uint8_t*>(report.body.data()), report.body.size());
  files.Serve("/files/report.pdf", report);
  test_support::ScriptedServer pages;
  UrlRecorder recorder;
  const std::string file = files.Url("/files/report.pdf");
  // A click opens the download in a new window; the page turns green once that window has
  // closed, which the opener sees through the window's "closed" flag.
  pages.SetPage(LOGIN_PATH,
                "<html><body style='margin:0;height:100vh;background:#603020' onclick=\"var w="
                "window.open('" +
                    file +
                    "');var t=setInterval(function(){if(w&&w.closed){clearInterval(t);"
                    "document.body.style.background='#40a060'}},100)\"></body></html>");
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x60, 0x30, 0x20)) << "stderr: " << launcher->ReadStderr();

  x11.WatchTopLevelMaps();
  ClickArea();
  EXPECT_TRUE(WaitForAreaColour(0x40, 0xa0, 0x60))
      << "the popup did not close; stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(x11.TakeMappedTopLevels().empty()) << "the popup was shown";
  EXPECT_EQ(recorder.WaitForOpened(1, 15000), std::vector<std::string>{file})
      << "stderr: " << launcher->ReadStderr();
  // Long enough for a popup that loads its address to have asked for it and begun writing.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(files.RequestsFor("/files/report.pdf").empty()) << "the popup fetched the file";
  EXPECT_TRUE(DocumentsEntries().empty()) << ::testing::PrintToString(DocumentsEntries());
  EXPECT_EQ(recorder.Opened().size(), 1u) << "the address is handed on once";
  EXPECT_TRUE(launcher->IsRunning());
}

// The panel's colours: its night-blue ground, the gold of its bars and of its buttons.
bool IsPanelGround(const Rgb& pixel) {
  return SameColour(pixel, 14, 16, 28);
}
bool IsBarFill(const Rgb& pixel) {
  return SameColour(pixel, 217, 169, 63);
}
bool IsButtonGold(const Rgb& pixel) {
  return SameColour(pixel, 217, 179, 106);
}
bool IsTrough(const Rgb& pixel) {
  return SameColour(pixel, 42, 44, 58);
}

// The test program's notification service, started before any launcher runs.
NotificationServer* g_notices = nullptr;

class NotificationEnvironment : public testing::Environment {
 public:
  void SetUp() override { g_notices = new NotificationServer(); }
  void TearDown() override {
    delete g_notices;
    g_notices = nullptr;
  }
};

const testing::Environment* const NOTIFICATION_ENVIRONMENT =
    testing::AddGlobalTestEnvironment(new NotificationEnvironment());

class DownloadNoticeTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    ASSERT_NE(g_notices, nullptr);
    g_notices->Clear();
    g_notices->SetRefusing(false);
    g_notices->SetBodyMarkup(false);
  }

  // The panel's area on the screen: the top of the skin's browser side.
  Geometry PanelArea() const { return {origin.x + 410, origin.y + 64, 500, 94}; }

  // How many pixels of the panel's area satisfy `test`.
  std::size_t CountInPanel(bool (*test)(const Rgb&)) {
    std::size_t count = 0;
    for (const Rgb& pixel : x11.PixelsIn(PanelArea())) count += test(pixel) ? 1 : 0;
    return count;
  }

  // How far the first row's bar is filled, in percent: its filled run against the whole bar
  // (filled and empty trough) in the row where the filled run is widest; 0 or less when no bar
  // shows, since the skin has a few pixels of the trough's colour.
  int BarPercent() {
    const Geometry area = PanelArea();
    const std::vector<Rgb> pixels = x11.PixelsIn(area);
    int best = -1;
    int bestFill = 0;
    for (int y = 0; y < area.height; ++y) {
      int fill = 0, trough = 0;
      for (int x = 0; x < area.width; ++x) {
        const Rgb& pixel = pixels[static_cast<std::size_t>(y * area.width + x)];
        fill += IsBarFill(pixel) ? 1 : 0;
        trough += IsTrough(pixel) ? 1 : 0;
      }
      if (fill + trough > 40 && fill >= bestFill) {
        bestFill = fill;
        best = fill * 100 / (fill + trough);
      }
    }
    return best;
  }
};

// An attachment of 8 MiB whose server sends the first half and holds the rest until the test
// lets it go, to every request.
test_support::ScriptedServer::Answer HeldAttachment(
    const std::string& name, std::vector<std::pair<std::string, std::string>> extraHeaders = {}) {
  test_support::ScriptedServer::Answer answer;
  answer.headers = {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
  answer.headers.insert(answer.headers.end(), extraHeaders.begin(), extraHeaders.end());
  answer.body.resize(8 << 20);
  demo::FillPattern(0, reinterpret_cast<std::uint8_t*>(answer.body.data()), answer.body.size());
  answer.holdAt = answer.body.size() / 2;
  return answer;
}

TEST_F(DownloadNoticeTest, ProgressShowsWhileADownloadRunsAndTheDesktopNoticeFollows) {
  NotificationServer& notices = *g_notices;
  test_support::ScriptedServer server;
  server.Script("/patch.bin", {HeldAttachment("patch.bin")});
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, LinkPage("#204060", server.Url("/patch.bin")));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x20, 0x40, 0x60)) << "stderr: " << launcher->ReadStderr();
  const std::size_t groundBefore = CountInPanel(IsPanelGround);

  ClickArea();
  // Half of the file has come: the panel shows the download with its bar half filled.
  ASSERT_TRUE(WaitUntil([&] { return BarPercent() >= 45; }, 20s))
      << "bar " << BarPercent() << "%; stderr: " << launcher->ReadStderr();
  EXPECT_LE(BarPercent(), 55) << "the bar of a half-arrived download";
  EXPECT_GT(CountInPanel(IsPanelGround), groundBefore + 2000) << "the panel is shown";
  EXPECT_FALSE(fs::exists(documents + "/patch.bin") && SizeOf(documents + "/patch.bin") > 0)
      << "nothing but the empty reservation under the final name while it runs";

  server.Release();
  ASSERT_TRUE(WaitForClosedFile("patch.bin", 8 << 20, 30s)) << launcher->ReadStderr();
  EXPECT_EQ(FileHash(documents + "/patch.bin"), PatternHash(8 << 20));
  EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"patch.bin"});
  const std::vector<NotificationServer::Notice> shown = notices.WaitForNotices(1, 10000);
  ASSERT_EQ(shown.size(), 1u) << launcher->ReadStderr();
  EXPECT_EQ(shown[0].application, "Velkaran");
  EXPECT_EQ(shown[0].title, "下载完成");
  EXPECT_NE(shown[0].body.find("patch.bin"), std::string::npos) << shown[0].body;
  EXPECT_NE(shown[0].body.find(documents), std::string::npos) << shown[0].body;
  EXPECT_NE(std::find(shown[0].actions.begin(), shown[0].actions.end(), "打开文件夹"),
            shown[0].actions.end());
  // With the notice on the desktop, the panel goes once nothing runs.
  EXPECT_TRUE(WaitUntil(
      [&] { return BarPercent() <= 0 && CountInPanel(IsPanelGround) <= groundBefore; }, 5s))
      << "bar " << BarPercent() << ", ground " << CountInPanel(IsPanelGround) << " against "
      << groundBefore;
}

TEST_F(DownloadNoticeTest, WithoutANotificationServiceTheNoticeStaysInTheLaunchersPanel) {
  g_notices->SetRefusing(true);
  demo::testing::ServerProcess server;
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH,
                LinkPage("#502020", "http://127.0.0.1:" + std::to_string(server.Port()) +
                                        "/demo/files/notes.txt?size=65536"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x50, 0x20, 0x20)) << "stderr: " << launcher->ReadStderr();
  const std::size_t goldBefore = CountInPanel(IsButtonGold);

  ClickArea();
  ASSERT_TRUE(WaitForClosedFile("notes.txt", 65536, 30s)) << launcher->ReadStderr();
  // The panel keeps the notice, with its button to open the folder, until the player answers it.
  EXPECT_TRUE(WaitUntil([&] { return CountInPanel(IsButtonGold) > goldBefore + 300; }, 10s))
      << "stderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(2s);
  EXPECT_GT(CountInPanel(IsButtonGold), goldBefore + 300) << "the notice stays";
  EXPECT_NE(launcher->ReadStderr().find("the launcher shows the notice itself"), std::string::npos);
}

// A service that reads bodies as markup gets the file name escaped, so a name that a web server
// chose cannot add markup (a link, an image) to the notice. WebKit already turns angle brackets in
// suggested names into "_", so the ampersand shows the escaping.
TEST_F(DownloadNoticeTest, AServiceThatReadsMarkupGetsTheNameEscaped) {
  g_notices->SetBodyMarkup(true);
  test_support::ScriptedServer pages;
  test_support::ScriptedServer::Answer file;
  file.contentType = "application/octet-stream";
  file.headers = {{"Content-Disposition", "attachment; filename=\"fish&chips.bin\""}};
  file.body = "bytes";
  pages.Serve("/files/marked.bin", file);
  pages.SetPage(LOGIN_PATH, LinkPage("#602060", "/files/marked.bin"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x60, 0x20, 0x60)) << "stderr: " << launcher->ReadStderr();
  ClickArea();
  const std::vector<NotificationServer::Notice> shown = g_notices->WaitForNotices(1, 20000);
  ASSERT_EQ(shown.size(), 1u) << launcher->ReadStderr();
  EXPECT_NE(shown[0].body.find("fish&amp;chips.bin"), std::string::npos) << shown[0].body;
  EXPECT_TRUE(fs::exists(documents + "/fish&chips.bin")) << "the file keeps its name";
}

// A finished download's notice has one button, 打开文件夹, and a click on the notice itself opens
// the same folder: the default action carries no label, because a service that draws every
// labelled action as a button (xfce4-notifyd) would otherwise show two identical buttons.
TEST_F(DownloadNoticeTest, TheNoticeHasOneButtonAndItAndTheNoticesClickOpenTheFolder) {
  UrlRecorder recorder({"file"});
  test_support::ScriptedServer pages;
  test_support::ScriptedServer::Answer file;
  file.contentType = "application/octet-stream";
  file.headers = {{"Content-Disposition", "attachment; filename=\"manual.txt\""}};
  file.body = "the manual";
  pages.Serve("/files/manual.txt", file);
  pages.SetPage(LOGIN_PATH, LinkPage("#206040", "/files/manual.txt"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x20, 0x60, 0x40)) << "stderr: " << launcher->ReadStderr();
  ClickArea();
  const std::vector<NotificationServer::Notice> shown = g_notices->WaitForNotices(1, 20000);
  ASSERT_EQ(shown.size(), 1u) << launcher->ReadStderr();
  EXPECT_EQ(shown[0].title, "下载完成");
  EXPECT_EQ(shown[0].actions,
            (std::vector<std::string>{"default", "", "open-folder", "打开文件夹"}));

  // The handler of file addresses gets the folder's path, as GIO hands a local file on.
  const std::string& folder = documents;
  g_notices->InvokeAction(shown[0].id, "open-folder");
  EXPECT_EQ(recorder.WaitForOpened(1, 15000), std::vector<std::string>{folder})
      << "the button; stderr: " << launcher->ReadStderr();
  g_notices->InvokeAction(shown[0].id, "default");
  EXPECT_EQ(recorder.WaitForOpened(2, 15000), (std::vector<std::string>{folder, folder}))
      << "the click on the notice; stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(launcher->IsRunning());
}

// How a download can fail, and what the test does to make it fail.
// SERVER_CUT cuts WebKit's request and its repeat alike, so either may carry the download;
// SERVER_CUT_UNREPEATED forbids the repeat, so WebKit's own transfer is cut.
enum class Failure {
  SERVER_CUT,
  SERVER_CUT_UNREPEATED,
  WRITE_FAILS,
  NETWORK_PROCESS_KILLED,
  HANDED_OFF_TO_THE_GAME
};

struct FailurePath {
  const char* name;
  Failure failure;
  friend void PrintTo(const FailurePath& path, std::ostream* out) { *out << path.name; }
};

class DownloadFailureTest : public DownloadNoticeTest,
                            public testing::WithParamInterface<FailurePath> {
 protected:
  void TearDown() override {
    if (mounted) umount2(documents.c_str(), MNT_DETACH);
  }

  // Kills the launcher's WebKit network process.
  bool KillNetworkProcess() {
    std::error_code code;
    for (const auto& process : fs::directory_iterator("/proc", code)) {
      std::ifstream status(process.path() / "status");
      std::string line, name;
      pid_t parent = 0;
      while (std::getline(status, line)) {
        if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
        if (line.rfind("PPid:", 0) == 0) parent = std::stoi(line.substr(5));
      }
      if (parent == launcher->pid() && name.rfind("WebKitNetwork", 0) == 0) {
        return kill(std::stoi(process.path().filename().string()), SIGKILL) == 0;
      }
    }
    return false;
  }

  bool mounted = false;
};

// Every way a download can fail leaves nothing under its final name that could pass for the
// file: only the companion with the bytes that came, and a notice that says it failed.
TEST_P(DownloadFailureTest, NothingIsLeftUnderTheFinalNameAndTheNoticeSaysItFailed) {
  const Failure failure = GetParam().failure;
  if (failure == Failure::WRITE_FAILS) {
    // A Documents folder on a file system of 1 MiB fills up half way through.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    fs::create_directories(documents);
    mounted = mount("tmpfs", documents.c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!mounted) GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
  }
  NotificationServer& notices = *g_notices;
  test_support::ScriptedServer server;
  test_support::ScriptedServer::Answer answer;
  switch (failure) {
    case Failure::SERVER_CUT:
      answer = DroppedAttachment();
      break;
    case Failure::SERVER_CUT_UNREPEATED:
      answer = DroppedAttachment();
      answer.headers.emplace_back("Cache-Control", "no-store");
      break;
    case Failure::WRITE_FAILS:
      answer = HeldAttachment("broken.bin");
      answer.holdAt.reset();
      break;
    case Failure::NETWORK_PROCESS_KILLED:
      // Not to be asked for again, so WebKit's network process carries it alone.
      answer = HeldAttachment("broken.bin", {{"Cache-Control", "no-store"}});
      break;
    case Failure::HANDED_OFF_TO_THE_GAME:
      answer = HeldAttachment("broken.bin");
      break;
  }
  server.Script("/broken.bin", {answer});
  test_support::ScriptedServer pages;
  pages.SetPage(GAME_PATH, ColouredPage("#000000"));
  // A click starts the download; for the hand-off, the page goes on to the game a moment later.
  const std::string next = failure == Failure::HANDED_OFF_TO_THE_GAME
                               ? "<script>document.getElementById('file').onclick=function(){"
                                 "setTimeout(function(){location.href='http://" +
                                     pages.HostPort() + GAME_PATH + "'},3000)}</script>"
                               : "";
  pages.SetPage(LOGIN_PATH, LinkPage("#704080", server.Url("/broken.bin")) + next);
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x70, 0x40, 0x80)) << "stderr: " << launcher->ReadStderr();

  ClickArea();
  const std::string path = documents + "/broken.bin";
  const std::string part = path + ".part";
  if (failure == Failure::NETWORK_PROCESS_KILLED) {
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(part) >= (2u << 20); }, 20s))
        << "part " << SizeOf(part) << "; stderr: " << launcher->ReadStderr();
    ASSERT_TRUE(KillNetworkProcess());
  }
  if (failure == Failure::HANDED_OFF_TO_THE_GAME) {
    ASSERT_EQ(WaitForGameStarts(1, 30s).size(), 1u) << launcher->ReadStderr();
    EXPECT_EQ(launcher->WaitForExit(20s), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "a final name was left behind";
    EXPECT_TRUE(fs::exists(part));
    EXPECT_TRUE(HoldsPatternPrefix(part));
    return;
  }
  const std::vector<NotificationServer::Notice> shown = notices.WaitForNotices(1, 30000);
  ASSERT_EQ(shown.size(), 1u) << "Documents: " << ::testing::PrintToString(DocumentsEntries())
                              << "\nstderr: " << launcher->ReadStderr();
  EXPECT_EQ(shown[0].title, "下载失败");
  EXPECT_NE(shown[0].body.find("broken.bin"), std::string::npos) << shown[0].body;
  EXPECT_NE(shown[0].body.find(part), std::string::npos) << "the notice names the path";
  EXPECT_TRUE(shown[0].actions.empty());
  EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"broken.bin.part"});
  EXPECT_FALSE(LauncherHasOpen(part)) << "the companion was closed";
  EXPECT_LT(SizeOf(part), std::uintmax_t{8} << 20);
  EXPECT_TRUE(HoldsPatternPrefix(part));
  EXPECT_TRUE(launcher->IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DownloadFailureTest,
    testing::Values(FailurePath{"ServerCutsTheBody", Failure::SERVER_CUT},
                    FailurePath{"ServerCutsTheBodyOfAnUnrepeatedDownload",
                                Failure::SERVER_CUT_UNREPEATED},
                    FailurePath{"TheDiskFills", Failure::WRITE_FAILS},
                    FailurePath{"TheNetworkProcessIsKilled", Failure::NETWORK_PROCESS_KILLED},
                    FailurePath{"TheLauncherHandsOffToTheGame", Failure::HANDED_OFF_TO_THE_GAME}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadNoticeTest, ClosingWhileADownloadRunsAsksFirstAndKeepsItOnNo) {
  test_support::ScriptedServer server;
  server.Script("/patch.bin", {HeldAttachment("patch.bin")});
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, LinkPage("#306030", server.Url("/patch.bin")));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x60, 0x30)) << "stderr: " << launcher->ReadStderr();
  ClickArea();
  ASSERT_TRUE(WaitUntil([&] { return SizeOf(documents + "/patch.bin.part") > 0; }, 20s));

  x11.WatchTopLevelMaps();
  const auto mainWindow = x11.WaitForWindow("VELK", 5s);
  ASSERT_TRUE(mainWindow.has_value());
  x11.SendDeleteWindow(*mainWindow);
  std::vector<::Window> dialogs;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (::Window mapped : x11.TakeMappedTopLevels()) dialogs.push_back(mapped);
        return !dialogs.empty();
      },
      10s))
      << "no question was asked; stderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(launcher->IsRunning()) << "the launcher closed without asking";
  // The dialog's own close means no: the launcher stays and the download goes on.
  x11.SendDeleteWindow(dialogs.front());
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(launcher->IsRunning());
  server.Release();
  ASSERT_TRUE(WaitForClosedFile("patch.bin", 8 << 20, 30s)) << launcher->ReadStderr();
  EXPECT_EQ(FileHash(documents + "/patch.bin"), PatternHash(8 << 20));
  // With nothing running, closing asks nothing.
  x11.SendDeleteWindow(*mainWindow);
  EXPECT_EQ(launcher->WaitForExit(10s), std::optional<int>(0));
}

TEST_F(DownloadTest, FiveLinksClickedTogetherEachLandWhole) {
  test_support::ScriptedServer pages;
  std::string links;
  std::set<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    test_support::ScriptedServer::Answer file;
    file.contentType = "application/octet-stream";
    file.body.resize(1000000 + static_cast<std::size_t>(i));
    demo::FillPattern(0, reinterpret_cast<std::uint8_t*>(file.body.data()), file.body.size());
    const std::string path = "/files/part-" + std::to_string(i) + ".bin";
    pages.Serve(path, file);
    links += "<a download href='" + path + "'>part</a>";
    expected.insert(PatternHash(file.body.size()));
  }
  pages.SetPage(LOGIN_PATH,
                ColouredPage("#405060", links + "<script>document.querySelectorAll('a')."
                                                "forEach(function(a){a.click()})</script>"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x40, 0x50, 0x60)) << "stderr: " << launcher->ReadStderr();
  std::set<std::string> landed;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (landed.size() < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
    landed.clear();
    for (const std::string& name : DocumentsEntries()) {
      const std::string path = documents + "/" + name;
      if (!LauncherHasOpen(path)) landed.insert(FileHash(path));
    }
  }
  EXPECT_EQ(landed, expected) << ::testing::PrintToString(DocumentsEntries())
                              << "\nstderr: " << launcher->ReadStderr();
  EXPECT_EQ(DocumentsEntries().size(), 5u) << ::testing::PrintToString(DocumentsEntries());
}

}  // namespace
}  // namespace gui
