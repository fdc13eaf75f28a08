// Downloads with the real launcher, the real engine and real servers on 127.0.0.1: a user clicks
// a link in the browser area and the file lands in the Documents folder of the session's
// temporary home, written by the launcher under a name that never overwrites another file.

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo/server/pattern.h"
#include "demo/tests/server_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/gui/page_server.h"
#include "tests/gui/url_recorder.h"
#include "tests/gui/x11_probe.h"
#include "tests/support/scripted_server.h"

namespace gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// The SHA-256 of a file, as lower-case hex.
std::string FileHash(const std::string& path) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  std::ifstream file(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0) {
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(block.data()), file.gcount());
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
  PageServer pages;
  pages.SetPage(LOGIN_PATH,
                LinkPage("#2050a0", "http://127.0.0.1:" + std::to_string(server.Port()) +
                                        "/demo/files/report.pdf?size=" + std::to_string(SIZE)));
  Start(pages.host());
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
  PageServer pages;
  pages.SetPage(LOGIN_PATH,
                LinkPage("#3a6a2a", "http://127.0.0.1:" + std::to_string(server.Port()) +
                                        "/demo/files/velk-patch.bin?size=" + std::to_string(SIZE)));
  Start(pages.host());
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

TEST_F(DownloadTest, ADownloadOpenedInAPopupThatHasNoDocumentClosesThatPopup) {
  demo::testing::ServerProcess server;
  PageServer pages;
  UrlRecorder recorder;
  const std::string file =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/demo/files/report.pdf?size=65536";
  // A click opens the download in a new window; the page turns green once that window has
  // closed, which the opener sees through the window's "closed" flag.
  pages.SetPage(LOGIN_PATH,
                "<html><body style='margin:0;height:100vh;background:#603020' onclick=\"var w="
                "window.open('" +
                    file +
                    "');var t=setInterval(function(){if(w&&w.closed){clearInterval(t);"
                    "document.body.style.background='#40a060'}},100)\"></body></html>");
  Start(pages.host());
  ASSERT_TRUE(WaitForAreaColour(0x60, 0x30, 0x20)) << "stderr: " << launcher->ReadStderr();

  x11.WatchTopLevelMaps();
  ClickArea();
  EXPECT_TRUE(WaitForAreaColour(0x40, 0xa0, 0x60))
      << "the popup did not close; stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(x11.TakeMappedTopLevels().empty()) << "the popup was never shown";
  EXPECT_TRUE(launcher->IsRunning());
  // The download is not lost with the popup: either the launcher writes it whole, or the
  // popup's own client hands the address to the desktop's default handler before anything is
  // fetched, and then nothing lands in the Documents folder.
  bool written = false, handedOver = false;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!written && !handedOver && std::chrono::steady_clock::now() < deadline) {
    const std::string path = documents + "/report.pdf";
    written = SizeOf(path) == 65536 && !LauncherHasOpen(path);
    const std::vector<std::string> opened = recorder.Opened();
    handedOver = std::find(opened.begin(), opened.end(), file) != opened.end();
    if (!written && !handedOver) std::this_thread::sleep_for(100ms);
  }
  RecordProperty("outcome", written ? "written by the launcher" : "handed to the desktop");
  ASSERT_TRUE(written || handedOver)
      << "Documents: " << ::testing::PrintToString(DocumentsEntries())
      << "\nopened: " << ::testing::PrintToString(recorder.Opened())
      << "\nstderr: " << launcher->ReadStderr();
  if (written) {
    EXPECT_EQ(FileHash(documents + "/report.pdf"), PatternHash(65536));
    EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"report.pdf"});
  } else {
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(DocumentsEntries().empty()) << ::testing::PrintToString(DocumentsEntries());
  }
}

TEST_F(DownloadTest, AServerThatDropsTheConnectionHalfWayLeavesThePartialFile) {
  test_support::ScriptedServer dropping;
  dropping.Script("/broken.bin", {DroppedAttachment()});
  PageServer pages;
  pages.SetPage(LOGIN_PATH, LinkPage("#704080", dropping.Url("/broken.bin")));
  Start(pages.host());
  ASSERT_TRUE(WaitForAreaColour(0x70, 0x40, 0x80)) << "stderr: " << launcher->ReadStderr();

  ClickArea();
  const std::string path = documents + "/broken.bin";
  // The handler is released without completing: the partial file stays and is closed.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline &&
         !(!dropping.RequestsFor("/broken.bin").empty() && fs::exists(path) && SizeOf(path) > 0 &&
           !LauncherHasOpen(path))) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(fs::exists(path)) << "Documents: " << ::testing::PrintToString(DocumentsEntries())
                                << "\nstderr: " << launcher->ReadStderr();
  EXPECT_FALSE(LauncherHasOpen(path)) << "the partial file was closed";
  const std::uintmax_t size = SizeOf(path);
  EXPECT_GT(size, 0u);
  EXPECT_LE(size, DROPPED_SENT_SIZE);
  EXPECT_TRUE(HoldsPatternPrefix(path));
  EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"broken.bin"});
  EXPECT_TRUE(launcher->IsRunning());
}

}  // namespace
}  // namespace gui
