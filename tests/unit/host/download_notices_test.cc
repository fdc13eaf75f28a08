// What the host window shows of downloads, on the fake desktop with the fake engine's real file
// thread: the lines of the status panel, the speed, the desktop notices and their fallback in the
// panel, and the hand-off that ends running downloads.

#include "host/download_notices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/commands.h"
#include "common/launcher_globals.h"
#include "download/download_handler.h"
#include "download/running_downloads.h"
#include "engine/cef_ref_counted.h"
#include "host/browser_host.h"
#include "host/download_rows.h"
#include "host/game_handoff.h"
#include "platform/fake/fake_desktop_notices.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {
using namespace platform;

// A row's line as its three parts: the lead, the part that may be shortened (the name) and the
// figures, which always show whole.
std::string Parts(const StatusRow& row) {
  return row.lead + " | " + row.text + " | " + row.figures;
}

// Below 1024 the size stays in plain bytes; KB and MB get one decimal, GB gets two. So 1536 / 1024
// reads "1.5 KB", and 40 MB plus half a MB (1 << 19) reads "40.5 MB". The last case does not fit
// in 32 bits, so it also shows that sizes are counted in 64.
TEST(DownloadRowsTest, SizesReadAsPeopleCountThem) {
  const std::vector<std::pair<std::uint64_t, std::string>> sizes = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {4u << 20, "4.0 MB"},
      {(40u << 20) + (1u << 19), "40.5 MB"},
      {1u << 30, "1.00 GB"},
      {5368709120ull, "5.00 GB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatSize(bytes), text) << bytes;
}

// One meter serves all the calls because a speed is the difference between samples of the same
// download. The second argument to Rows is the time in milliseconds: 10 MB gained between 1000 and
// 2000 reads "10.0 MB/s".
TEST(DownloadRowsTest, EachRunningDownloadShowsItsShareAndSpeed) {
  DownloadMeter meter;
  DownloadProgress patch{1, "patch.bin", "/docs", 0, 40u << 20};
  // The last two numbers are the bytes received and the announced size. A size of 0 means none was
  // announced, so this row has no total and its percent is -1, which keeps it apart from a real
  // 0%.
  DownloadProgress notes{2, "notes.txt", "/docs", 512, 0};
  std::vector<StatusRow> rows = meter.Rows({patch, notes}, 1000);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Parts(rows[0]), "正在下载 | patch.bin | 0 B / 40.0 MB  0%")
      << "no speed from one sample";
  EXPECT_EQ(rows[0].percent, 0);
  EXPECT_EQ(Parts(rows[1]), "正在下载 | notes.txt | 512 B") << "no announced size: no share";
  EXPECT_EQ(rows[1].percent, -1);

  patch.received = 10u << 20;
  rows = meter.Rows({patch, notes}, 2000);
  EXPECT_EQ(Parts(rows[0]), "正在下载 | patch.bin | 10.0 MB / 40.0 MB  25%  10.0 MB/s");
  EXPECT_EQ(rows[0].percent, 25);
  EXPECT_EQ(Parts(rows[1]), "正在下载 | notes.txt | 512 B  0 B/s") << "a stalled download reads 0";

  // The speed looks back a few seconds only, so an early burst does not linger.
  patch.received = 12u << 20;
  // This call's rows are ignored; it only records a sample of 12 MB at 6000. The next call finds
  // the same 12 MB at 7000 and must read 0 B/s. Measured from the sample at 2000 it would show 2
  // MB over 5 seconds instead, so that sample has to be out of the window by then.
  meter.Rows({patch}, 6000);
  rows = meter.Rows({patch}, 7000);
  ASSERT_EQ(rows.size(), 1u) << "a download that is gone is dropped";
  EXPECT_EQ(Parts(rows[0]), "正在下载 | patch.bin | 12.0 MB / 40.0 MB  30%  0 B/s");
}

TEST(DownloadRowsTest, MoreDownloadsThanRowsAreCountedInTheLastRow) {
  DownloadMeter meter;
  std::vector<DownloadProgress> running;
  for (std::uint64_t id = 1; id <= 6; ++id) {
    running.push_back({id, "file-" + std::to_string(id), "/docs", 0, 0});
  }
  const std::vector<StatusRow> rows = meter.Rows(running, 0);
  ASSERT_EQ(rows.size(), MAX_DOWNLOAD_ROWS);
  EXPECT_EQ(Parts(rows[0]), "正在下载 | file-1 | 0 B");
  // The last row stands for every download without a row of its own. With six running and three
  // counted here, three are named above it, so the expected text holds for a MAX_DOWNLOAD_ROWS of
  // 4 and has to change with that constant.
  EXPECT_EQ(rows[MAX_DOWNLOAD_ROWS - 1].text, "另有 3 个下载正在进行");
}

TEST(DownloadRowsTest, NoticesNameTheFileAndTheFolderOrSayItFailed) {
  const DesktopNotification done =
      DescribeEndedDownload({1, true, "/home/p/Documents/patch.bin"}, "Velkaran");
  EXPECT_EQ(done.applicationName, "Velkaran");
  EXPECT_EQ(done.title, "下载完成");
  EXPECT_EQ(done.body, "patch.bin 已保存到 /home/p/Documents");
  EXPECT_EQ(done.folder, "/home/p/Documents");
  EXPECT_EQ(done.openFolderLabel, "打开文件夹");
  const DesktopNotification failed =
      DescribeEndedDownload({2, false, "/home/p/Documents/patch.bin"}, "Velkaran");
  EXPECT_EQ(failed.title, "下载失败");
  // The failure text points at the ".part" file, where the incomplete data stays. Only the path is
  // searched for, so the wording around it may change freely.
  EXPECT_NE(failed.body.find("/home/p/Documents/patch.bin.part"), std::string::npos);
  EXPECT_TRUE(failed.folder.empty()) << "nothing to open after a failure";

  EXPECT_EQ(EndedDownloadRow({1, true, "/d/a.bin"}, 32100).buttonText, "打开文件夹");
  EXPECT_EQ(EndedDownloadRow({1, false, "/d/a.bin"}, 32100).buttonText, "知道了");
  // The command number given by the caller comes back unchanged in the row, which is how a click
  // can be traced to its line.
  EXPECT_EQ(EndedDownloadRow({1, false, "/d/a.bin"}, 32100).buttonCommand, 32100);
}

// The callbacks do nothing because these tests read results from the panel, the notices and the
// list of ended downloads. The class is reference counted, since each test hands over a bare new
// object and keeps no pointer to delete.
class QuietListener : public DownloadListener, public CefRefCounted {
 public:
  void DownloadSucceeded(const CefString&) override {}
  void DownloadFailed(const CefString&) override {}
};

LRESULT OwnerProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class DownloadNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::ResetDesktopNotices();
    fake_engine::Reset();
    fake::SetExecutableDirectory("/opt/velk");
    fake::SetDocumentsFolder(documents.path().string());
    fake_engine::StartFileThread();
    // The list of ended downloads outlives a test. Taking it here empties it, so a result left by
    // an earlier test cannot turn up as a notice in this one.
    TakeEndedDownloads();
    g_skinWidth = 1000;
    g_skinHeight = 600;
    g_windowTitle = "Velkaran";
    // Cleared so that the assertion after CreateBrowserHost proves a new host window was made, not
    // that an old handle was still there.
    g_hostWindow = NO_WINDOW;
    WindowClass owner;
    owner.name = "VELK";
    owner.procedure = OwnerProc;
    RegisterWindowClass(owner);
    g_mainWindow = CreateTopLevelWindow("VELK", "Velkaran", 0, 140, 100, 1000, 600, NO_WINDOW);
    CreateBrowserHost(g_mainWindow);
    ASSERT_NE(g_hostWindow, NO_WINDOW);
    // The fake desktop forgets windows without destroying them; the notices start afresh.
    EndDownloadNotices(g_hostWindow);
  }
  void TearDown() override {
    // The order matters: downloads are ended while the file thread can still do their closing
    // work, then the thread is stopped, and only then is the list emptied, when nothing can add to
    // it.
    AbandonRunningDownloads();
    fake_engine::StopFileThread();
    TakeEndedDownloads();
  }

  // SendMessage returns after the window has handled the command, so a test may check the panel
  // straight afterwards.
  void Command(std::uint16_t command, LPARAM lParam = 0) {
    SendMessage(g_hostWindow, WM_COMMAND, command, lParam);
  }

  // The host window's one panel, a child window of it.
  Window PanelWindow() {
    for (Window child : fake::ChildWindows(g_hostWindow)) {
      if (fake::FindPanel(child) != nullptr) return child;
    }
    return NO_WINDOW;
  }
  // The panel is looked up again on each call, so a test reads the present rows and not a pointer
  // kept from before.
  const fake::PanelRecord* Panel() { return fake::FindPanel(PanelWindow()); }

  // Downloads are saved here. The fixture is destroyed after TearDown, so this object outlives the
  // file thread that writes into the folder.
  test_support::TempFolder documents;
};

TEST_F(DownloadNoticesTest, ARunningDownloadShowsInThePanelUntilItEndsWithADesktopNotice) {
  CefRefPtr<CefDownloadHandler> handler =
      MakeDownloadHandler(new QuietListener(), "patch.bin", 1000);
  fake_engine::WaitForFileThread();
  Command(CMD_DOWNLOAD_STARTED);
  EXPECT_EQ(fake::RunningTimers().count({g_hostWindow, DOWNLOAD_PROGRESS_TIMER}), 1u);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->parent, g_hostWindow);
  EXPECT_EQ(Panel()->rect.left, DOWNLOAD_PANEL_LEFT);
  ASSERT_EQ(Panel()->rows.size(), 1u);
  // The host window itself is not shown here: the panel's own state is what counts.
  EXPECT_TRUE(fake::FindWindow(PanelWindow())->visible) << "shown while it has rows";
  EXPECT_EQ(Parts(Panel()->rows[0]), "正在下载 | patch.bin | 0 B / 1000 B  0%");

  handler->ReceivedData(std::string(500, 'x').data(), 500);
  // Firing the timer by hand refreshes the rows without waiting on a clock: 500 of the announced
  // 1000 bytes gives 50%.
  ASSERT_TRUE(fake::FireTimer(g_hostWindow, DOWNLOAD_PROGRESS_TIMER));
  EXPECT_EQ(Panel()->rows[0].percent, 50);

  handler->ReceivedData(std::string(500, 'y').data(), 500);
  handler->Complete();
  handler = nullptr;
  // The file must be finished before the command is sent, because the host reports what has ended
  // by the time it handles CMD_DOWNLOAD_DONE.
  fake_engine::WaitForFileThread();
  Command(CMD_DOWNLOAD_DONE);
  EXPECT_TRUE(Panel()->rows.empty()) << "the panel empties once nothing runs";
  EXPECT_FALSE(fake::FindWindow(PanelWindow())->visible) << "and hides";
  EXPECT_TRUE(fake::RunningTimers().empty()) << "and stops refreshing";
  const std::vector<DesktopNotification> shown = fake::ShownNotifications();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "下载完成");
  EXPECT_EQ(shown[0].folder, documents.path().string());
  // A refused notice would come back as a posted message, so an empty queue shows that the
  // fallback was not used.
  EXPECT_TRUE(fake::PendingMessages().empty()) << "the desktop showed it";
}

TEST_F(DownloadNoticesTest, WithoutANotificationServiceTheNoticeIsALineWithAButton) {
  fake::SetNotificationServiceAvailable(false);
  CefRefPtr<CefDownloadHandler> done = MakeDownloadHandler(new QuietListener(), "patch.bin");
  CefRefPtr<CefDownloadHandler> failed = MakeDownloadHandler(new QuietListener(), "notes.txt");
  Command(CMD_DOWNLOAD_STARTED);
  done->ReceivedData("whole", 5);
  done->Complete();
  done = nullptr;
  failed->ReceivedData("half", 4);
  // Letting go of the last reference without calling Complete is what makes this download a
  // failure.
  failed = nullptr;
  fake_engine::WaitForFileThread();
  fake_engine::WaitForFileThread();
  // One command is enough for both downloads: the host takes everything that has ended, not one
  // result per message.
  Command(CMD_DOWNLOAD_DONE);
  // The refused notices come back as posted messages, and the panel shows them.
  fake::DeliverPostedMessages();
  ASSERT_NE(Panel(), nullptr);
  ASSERT_EQ(Panel()->rows.size(), 2u);
  EXPECT_EQ(Panel()->rows[0].text, "下载完成：patch.bin，已保存到 " + documents.path().string());
  EXPECT_EQ(Panel()->rows[0].buttonText, "打开文件夹");
  EXPECT_EQ(Panel()->rows[1].text, "下载失败：notes.txt 没有下载完整");
  EXPECT_TRUE(fake::ShownNotifications().empty());

  // The button opens the folder and takes the line away; the other line stays.
  Command(Panel()->rows[0].buttonCommand);
  EXPECT_EQ(fake::OpenedFolders(), std::vector<std::string>{documents.path().string()});
  ASSERT_EQ(Panel()->rows.size(), 1u);
  EXPECT_EQ(Panel()->rows[0].buttonText, "知道了");
  // With the first line gone, the failure has moved up to index 0. Its button carries its own
  // command, which removes the line without opening anything.
  Command(Panel()->rows[0].buttonCommand);
  EXPECT_TRUE(Panel()->rows.empty());
  EXPECT_EQ(fake::OpenedFolders().size(), 1u) << "a failure has no folder to open";
}

TEST_F(DownloadNoticesTest, TheHandOffToTheGameEndsRunningDownloadsAsFailed) {
  CefRefPtr<CefDownloadHandler> running = MakeDownloadHandler(new QuietListener(), "patch.bin");
  running->ReceivedData("part", 4);
  fake_engine::WaitForFileThread();
  LaunchGameClient("--url=http://game.example.com/velk-comm-new/index.html");
  // Checked before waiting for the file thread, so the download has to stop counting as running
  // during the call itself. The handler is still held here, which shows that the hand-off ended it
  // and not the release of its last reference.
  EXPECT_FALSE(AnyDownloadRunning()) << "the close that follows asks nothing";
  fake_engine::WaitForFileThread();
  const std::vector<EndedDownload> ended = TakeEndedDownloads();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FALSE(ended[0].succeeded);
  EXPECT_FALSE(std::filesystem::exists(documents.path() / "patch.bin"));
  // The bytes received so far stay under the ".part" name, and the final name never appears for an
  // incomplete file.
  EXPECT_TRUE(std::filesystem::exists(documents.path() / "patch.bin.part"));
  running = nullptr;
}

}  // namespace
