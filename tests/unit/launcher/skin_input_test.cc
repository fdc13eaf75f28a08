// Dragging the launcher, the cursor over the buttons, the mouse capture and the trace lines, on
// the fake desktop.

#include "launcher/skin_input.h"

#include <gtest/gtest.h>

#include "tests/unit/launcher/skin_window_fixture.h"

namespace launcher_test {
namespace {
using namespace platform;

class SkinInputTest : public SkinWindowTest {};

// The host window is a child of the main window (a platform mapping): it lies on the skin's
// top-left corner and goes wherever the main window goes.
TEST_F(SkinInputTest, APressAnywhereButOnALinkDragsBothWindowsBySameOffset) {
  struct Case {
    const char* name;
    SkinPoint press;
    bool drags;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"background", {200, 400}, true},
           {"minimise", {930, 130}, true},
           {"close", {970, 130}, true},
           {"web", {440, 180}, false},
           {"charge", {600, 180}, false},
           {"service", {730, 180}, false},
           {"bbs", {880, 180}, false},
       }) {
    MoveWindow(g_mainWindow, 140, 100, 1000, 600);
    const int paints = fake::FindWindow(g_mainWindow)->layeredUpdates;
    fake::SetCursorPos({140 + c.press.x, 100 + c.press.y});
    Mouse(WM_LBUTTONDOWN, c.press.x, c.press.y);

    fake::SetCursorPos({140 + c.press.x + 50, 100 + c.press.y - 20});
    EXPECT_EQ(Mouse(WM_MOUSEMOVE, c.press.x + 50, c.press.y - 20), c.drags ? 1 : 0) << c.name;
    fake::SetCursorPos({140 + c.press.x - 110, 100 + c.press.y + 150});
    Mouse(WM_MOUSEMOVE, c.press.x - 110, c.press.y + 150);

    const Rect main = GetWindowRect(g_mainWindow);
    const Rect host = GetWindowRect(g_hostWindow);
    if (c.drags) {
      EXPECT_EQ(main, (Rect{30, 250, 1030, 850})) << c.name;
    } else {
      EXPECT_EQ(main, (Rect{140, 100, 1140, 700})) << c.name;
    }
    EXPECT_EQ(host, main) << c.name << ": the host window stays exactly over the skin";
    EXPECT_EQ(fake::FindWindow(g_mainWindow)->layeredUpdates, paints)
        << c.name << ": the kept skin moves without a repaint";
    // Under the moved skin the pointer is back over the pressed point.
    Mouse(WM_LBUTTONUP, c.press.x, c.press.y);
  }
}

// Where a window manager runs, the drag's first step hands the move to it (a platform mapping):
// from the press's point, once, and the launcher moves nothing itself meanwhile.
TEST_F(SkinInputTest, WithAWindowManagerTheMoveIsHandedToItOnceFromThePressPoint) {
  fake::SetWindowManagerMoves(true);
  MoveWindow(g_mainWindow, 140, 100, 1000, 600);
  fake::SetCursorPos({340, 500});
  Mouse(WM_LBUTTONDOWN, 200, 400);
  EXPECT_TRUE(fake::MoveDrags().empty()) << "a press alone hands nothing over";
  fake::SetCursorPos({390, 480});
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 250, 380), 1);
  fake::SetCursorPos({420, 530});
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 280, 430), 1);
  ASSERT_EQ(fake::MoveDrags().size(), 1u);
  EXPECT_EQ(fake::MoveDrags()[0].window, g_mainWindow);
  EXPECT_EQ(fake::MoveDrags()[0].pressedAt, (Point{340, 500}));
  EXPECT_EQ(GetWindowRect(g_mainWindow), (Rect{140, 100, 1140, 700}))
      << "the window manager moves it, not the launcher";
  EXPECT_EQ(GetCapture(), NO_WINDOW) << "the window manager holds the pointer";
  Mouse(WM_LBUTTONUP, 200, 400);
  EXPECT_FALSE(g_drag.dragging);
}

TEST_F(SkinInputTest, APressOnCloseThenAMoveDragsAndTheReleaseThereCloses) {
  fake::SetCursorPos({1110, 230});
  Mouse(WM_LBUTTONDOWN, 970, 130);
  fake::SetCursorPos({1160, 250});
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 970, 130), 1);
  EXPECT_EQ(GetWindowRect(g_mainWindow).left, 190);
  Mouse(WM_LBUTTONUP, 970, 130);
  EXPECT_EQ(PostedSystemCommands(), std::vector<WPARAM>{SC_CLOSE});
}

TEST_F(SkinInputTest, NothingMovesWhileTheCursorIsWhereItWasPressed) {
  fake::SetCursorPos({400, 400});
  Mouse(WM_LBUTTONDOWN, 200, 400);
  // Something else placed the window meanwhile; a move without any cursor offset leaves it.
  MoveWindow(g_mainWindow, 10, 20, 1000, 600);
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 200, 400), 1);
  EXPECT_EQ(GetWindowRect(g_mainWindow), (Rect{10, 20, 1010, 620}));
}

TEST_F(SkinInputTest, OnlyAPressStartsADragAndTheReleaseEndsIt) {
  fake::SetCursorPos({400, 400});
  const Rect start = GetWindowRect(g_mainWindow);
  fake::SetCursorPos({450, 450});
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 200, 400), 0) << "no press yet";
  Mouse(WM_LBUTTONDOWN, 200, 400);
  Mouse(WM_LBUTTONUP, 200, 400);
  fake::SetCursorPos({500, 500});
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 250, 450), 0);
  EXPECT_EQ(GetWindowRect(g_mainWindow), start);
}

TEST_F(SkinInputTest, TheHandShowsOverLinkButtonsOnly) {
  struct Case {
    SkinPoint point;
    Cursor cursor;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{440, 180}, Cursor::Hand},
           {{515, 192}, Cursor::Hand},  // the far corner of the web label
           {{516, 192}, Cursor::Arrow},
           {{600, 180}, Cursor::Hand},
           {{730, 180}, Cursor::Hand},
           {{880, 180}, Cursor::Hand},
           {{930, 130}, Cursor::Arrow},  // minimise
           {{970, 130}, Cursor::Arrow},  // close
           {{200, 400}, Cursor::Arrow},
           {{440, 180}, Cursor::Hand},
           {{-5, -5}, Cursor::Arrow},
       }) {
    EXPECT_EQ(Mouse(WM_MOUSEMOVE, c.point.x, c.point.y), 0);
    EXPECT_EQ(fake::FindWindow(g_mainWindow)->cursor, c.cursor)
        << "at " << c.point.x << "," << c.point.y;
  }
}

TEST_F(SkinInputTest, AnArmedLinkKeepsTheCursorUpdatingInsteadOfDragging) {
  fake::SetCursorPos({600, 300});
  Mouse(WM_LBUTTONDOWN, 440, 180);
  fake::SetCursorPos({700, 300});
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 540, 180), 0);
  EXPECT_EQ(fake::FindWindow(g_mainWindow)->cursor, Cursor::Arrow);
  Mouse(WM_MOUSEMOVE, 445, 185);
  EXPECT_EQ(fake::FindWindow(g_mainWindow)->cursor, Cursor::Hand);
}

TEST_F(SkinInputTest, EveryPressAndReleaseCapturesReleasesAndTraces) {
  ::testing::internal::CaptureStdout();
  Mouse(WM_LBUTTONDOWN, 200, 400);  // on no button
  EXPECT_EQ(GetCapture(), g_mainWindow);
  Mouse(WM_LBUTTONUP, 200, 400);
  EXPECT_EQ(GetCapture(), NO_WINDOW);
  Mouse(WM_LBUTTONDOWN, 440, 180);
  Mouse(WM_LBUTTONUP, -300, -300);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "DDDDDDDDDDDDDDDDDN\r\nUUUUUUUUUUUUUUP\r\nDDDDDDDDDDDDDDDDDN\r\nUUUUUUUUUUUUUUP\r\n");
}

// Only a shown top-level window holds the capture on the desktop, so the other window is one.
TEST_F(SkinInputTest, AReleaseLeavesACaptureThatAnotherWindowHolds) {
  WindowClass otherClass;
  otherClass.name = "Other";
  otherClass.procedure = DefWindowProc;
  ASSERT_TRUE(RegisterWindowClass(otherClass));
  const Window other = CreateTopLevelWindow("Other", "other", 0, 0, 0, 10, 10, NO_WINDOW);
  ShowWindow(other, ShowCommand::Show);
  ::testing::internal::CaptureStdout();
  Mouse(WM_LBUTTONDOWN, 200, 400);
  SetCapture(other);
  Mouse(WM_LBUTTONUP, 200, 400);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(GetCapture(), other);
}

}  // namespace
}  // namespace launcher_test
