// Creating, restyling, centring and ending the main window on the fake desktop.

#include "launcher/main_window.h"

#include <gtest/gtest.h>

#include "common/launcher_globals.h"
#include "download/download_handler.h"
#include "download/running_downloads.h"
#include "engine/cef_ref_counted.h"
#include "host/browser_host.h"
#include "launcher/close_confirmation.h"
#include "launcher/skin.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {
using namespace platform;

// Runs window creation, painting and closing against a fake platform and a fake engine, then reads
// back what those fakes recorded. The launcher keeps its state in globals, so SetUp puts both
// fakes and the globals used here into a known state before each test. A test then calls
// CreateMainWindow and feeds messages to g_mainWindow: SendMessage has its effect before it
// returns, while PostMessage waits until RunMessageLoop or DeliverPostedMessages takes the message
// from the queue.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake_engine::Reset();
    g_appHandler = nullptr;
    for (auto& image : g_skinImages) image = Image{};
    // The image's size and the global skin size are set together, and the pixel buffer below holds
    // exactly width times height entries, so a paint finds a complete 1000 x 600 background.
    g_skinImages[SKIN_BACKGROUND].width = g_skinWidth = 1000;
    g_skinImages[SKIN_BACKGROUND].height = g_skinHeight = 600;
    g_skinImages[SKIN_BACKGROUND].pixels.assign(1000 * 600, 0xFF203040);
    g_windowTitle = "Velkaran";
    g_windowClassName = "VELK";
    g_mainWindow = NO_WINDOW;
    g_hostWindow = NO_WINDOW;
    // Registration comes last because the class name must already be set and the fake desktop
    // already reset; each CreateMainWindow call below relies on it.
    RegisterMainWindowClass();
  }
};

// The expected point is half the difference between screen and window, rounded towards minus
// infinity. For 995 - 1000 = -5 a shift gives -3, where integer division would give -2; for 1005 -
// 1000 = 5 both give 2.
TEST_F(MainWindowTest, CentresWithAnArithmeticShift) {
  struct Case {
    Point screen;
    int width, height;
    Point expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{1280, 800}, 1000, 600, {140, 100}},
           {{1005, 605}, 1000, 600, {2, 2}},
           {{995, 595}, 1000, 600, {-3, -3}},  // 5 px too small: -2.5 rounds down
           {{1000, 600}, 1000, 600, {0, 0}},
           {{1280, 800}, 0, 0, {640, 400}},
       }) {
    fake::SetPrimaryScreenSize(c.screen);
    EXPECT_EQ(CentreOnPrimaryScreen(c.width, c.height), c.expected)
        << c.screen.x << "x" << c.screen.y << " for " << c.width << "x" << c.height;
  }
}

TEST_F(MainWindowTest, BecomesABorderlessLayeredWindowShownWithTheSkin) {
  // Five pixels narrower than the skin, so the left edge falls at -3 and the right at 997, while
  // the top is (800 - 600) / 2 = 100.
  fake::SetPrimaryScreenSize({995, 800});
  ASSERT_TRUE(CreateMainWindow(ShowCommand::ShowNormal));
  const fake::WindowRecord* record = fake::FindWindow(g_mainWindow);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->className, "VELK");
  EXPECT_EQ(record->title, "Velkaran");
  EXPECT_EQ(record->style & WS_CAPTION, 0u) << "no caption or frame after the restyle";
  EXPECT_EQ(record->exStyle & WS_EX_TOOLWINDOW, 0u) << "keeps its taskbar entry";
  EXPECT_NE(record->exStyle & WS_EX_LAYERED, 0u);
  EXPECT_TRUE(record->visible);
  EXPECT_EQ(record->rect, (Rect{-3, 100, 997, 700}));
  ASSERT_EQ(record->layeredUpdates, 1) << "shown, then painted at once";
  EXPECT_EQ(record->lastSurface.width, 1000);
  EXPECT_EQ(record->lastSurface.At(500, 300), 0xFF203040u);
  EXPECT_EQ(g_skinBlend.constantAlpha, 255);
  EXPECT_EQ(g_skinBlend.alphaFormat, AC_SRC_ALPHA);
}

TEST_F(MainWindowTest, TheBrowserStartsOnlyAfterTheFrameThatShowsTheSkin) {
  fake::SetProcessArguments({"/opt/velk/velk-launcher"});
  ASSERT_TRUE(CreateMainWindow(ShowCommand::ShowNormal));
  ASSERT_NE(g_hostWindow, NO_WINDOW) << "the host window exists with the skin";
  EXPECT_EQ(fake_engine::InitializeCalls(), 0);
  // The queue is read before anything is delivered: the single WM_SKIN_SHOWN in it is what later
  // starts the engine, so creation alone must leave InitializeCalls at 0.
  const auto pending = fake::PendingMessages();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].window, g_mainWindow);
  EXPECT_EQ(pending[0].message, WM_SKIN_SHOWN);

  fake::DeliverPostedMessages();
  EXPECT_EQ(fake_engine::InitializeCalls(), 1);
  ASSERT_EQ(fake_engine::BrowserRequests().size(), 1u);
  EXPECT_EQ(fake_engine::BrowserRequests()[0].windowInfo.parent_window, g_hostWindow);
}

TEST_F(MainWindowTest, ACloseRequestEndsTheLoopWithZero) {
  ASSERT_TRUE(CreateMainWindow(ShowCommand::ShowNormal));
  // Posted before the loop runs, so the loop itself has to pick the request up, destroy the window
  // and then return.
  PostMessage(g_mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(g_mainWindow));
  EXPECT_FALSE(IsWindow(g_hostWindow)) << "the owned host window goes with it";
}

// A listener that only keeps the download going.
class QuietListener : public DownloadListener, public CefRefCounted {
 public:
  void DownloadSucceeded(const CefString&) override {}
  void DownloadFailed(const CefString&) override {}
};

TEST_F(MainWindowTest, ACloseWhileADownloadRunsAsksAndClosesOnlyWhenThePlayerAgrees) {
  test_support::TempFolder documents;
  fake::SetDocumentsFolder(documents.path().string());
  fake_engine::StartFileThread();
  // This reference keeps the handler alive through all three close attempts; it is dropped only in
  // the cleanup at the end.
  CefRefPtr<CefDownloadHandler> running =
      MakeDownloadHandler(new QuietListener(), "patch.bin", 1000);
  fake_engine::WaitForFileThread();
  ASSERT_TRUE(CreateMainWindow(ShowCommand::ShowNormal));

  // Keep downloading: the button, Escape or the dialog's close all answer IDCANCEL.
  fake::QueueDialogCommands({IDCANCEL});
  // The close is handled inside this call, so the dialog's answer has to be queued beforehand.
  SendMessage(g_mainWindow, WM_CLOSE, 0, 0);
  ASSERT_EQ(fake::Dialogs().size(), 1u);
  EXPECT_NE(fake::Dialogs()[0].dialogTemplate.controls[0].text.find("1 个下载"), std::string::npos);
  EXPECT_EQ(fake::Dialogs()[0].owner, g_mainWindow);
  EXPECT_TRUE(IsWindow(g_mainWindow)) << "the launcher stays";
  EXPECT_TRUE(AnyDownloadRunning());

  // Enter takes the default button, which keeps downloading too.
  fake::QueueDialogCommands({IDOK});
  SendMessage(g_mainWindow, WM_CLOSE, 0, 0);
  // The queued command was IDOK, yet the dialog's result is IDCANCEL, so pressing Enter by habit
  // cannot end a download.
  EXPECT_EQ(fake::Dialogs()[1].result, IDCANCEL);
  EXPECT_TRUE(IsWindow(g_mainWindow));

  fake::QueueDialogCommands({IDC_CLOSE_ANYWAY});
  SendMessage(g_mainWindow, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(g_mainWindow)) << "closed once the player agreed";

  // Cleanup goes in order: abandon the download, drop the last reference held here, let the file
  // thread finish its work, and only then stop it and collect what ended.
  AbandonRunningDownloads();
  running = nullptr;
  fake_engine::WaitForFileThread();
  fake_engine::StopFileThread();
  TakeEndedDownloads();
}

TEST_F(MainWindowTest, ACloseWithNoDownloadRunningAsksNothing) {
  ASSERT_TRUE(CreateMainWindow(ShowCommand::ShowNormal));
  // A precondition: a download still registered from elsewhere would bring up the dialog and make
  // the checks below meaningless.
  ASSERT_FALSE(AnyDownloadRunning());
  SendMessage(g_mainWindow, WM_CLOSE, 0, 0);
  EXPECT_TRUE(fake::Dialogs().empty());
  EXPECT_FALSE(IsWindow(g_mainWindow));
}

}  // namespace
