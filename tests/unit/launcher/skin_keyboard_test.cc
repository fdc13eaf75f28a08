// The skin's buttons for the keyboard and screen readers on the fake desktop: the painted
// buttons the main window is given, what their notifications fire, and the focus ring they move.

#include "launcher/skin_keyboard.h"

#include <gtest/gtest.h>

#include "launcher/focus_ring.h"
#include "tests/unit/launcher/skin_window_fixture.h"

namespace launcher_test {
namespace {
using namespace platform;

class SkinKeyboardTest : public SkinWindowTest {
 protected:
  void SetUp() override {
    g_focusedSkinButton = NO_SKIN_BUTTON;
    SkinWindowTest::SetUp();
  }
  void TearDown() override { g_focusedSkinButton = NO_SKIN_BUTTON; }

  static LRESULT Notify(int row, std::uint16_t code) {
    return SendMessage(
        g_mainWindow, WM_COMMAND,
        MakeCommandParam(static_cast<std::uint16_t>(SKIN_BUTTON_COMMAND_FIRST + row), code), 0);
  }

  static const Surface& Shown() { return fake::FindWindow(g_mainWindow)->lastSurface; }
  static int Updates() { return fake::FindWindow(g_mainWindow)->layeredUpdates; }
};

TEST_F(SkinKeyboardTest, TheMainWindowHasSixNamedPaintedButtonsAtTheirPictures) {
  const std::vector<PaintedButton>& buttons = fake::FindWindow(g_mainWindow)->paintedButtons;
  struct Expected {
    const char* name;
    Rect rect;
  };
  const Expected expected[] = {
      {"最小化", {919, 120, 949, 150}}, {"关闭", {959, 120, 989, 150}},
      {"官网", {435, 172, 515, 192}},   {"充值", {585, 172, 655, 192}},
      {"客服", {725, 172, 805, 192}},   {"论坛", {875, 172, 945, 192}},
  };
  ASSERT_EQ(buttons.size(), std::size(expected));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i].name, expected[i].name) << i;
    EXPECT_EQ(buttons[i].rect, expected[i].rect) << expected[i].name;
    EXPECT_EQ(buttons[i].id, SKIN_BUTTON_COMMAND_FIRST + i) << expected[i].name;
  }
}

TEST_F(SkinKeyboardTest, AClickNotificationDoesWhatAReleaseOverTheButtonDoes) {
  struct Case {
    SkinButtonRow row;
    std::vector<WPARAM> systemCommands;
    std::vector<std::string> opened;
  };
  for (const Case& c : std::initializer_list<Case>{
           {MINIMIZE_BUTTON, {SC_MINIMIZE}, {}},
           {CLOSE_BUTTON, {SC_CLOSE}, {}},
           {WEB_BUTTON, {}, {"https://home.test/velk"}},
           {CHARGE_BUTTON, {}, {"http://pay.test/?payway=10&name=velk"}},
           {SERVICE_BUTTON, {}, {"https://home.test/velk"}},
           {BBS_BUTTON, {}, {"https://home.test/velk"}},
       }) {
    const std::size_t openedBefore = fake::OpenedAddresses().size();
    const std::size_t commandsBefore = PostedSystemCommands().size();
    EXPECT_EQ(Notify(c.row, BN_CLICKED), 0);
    std::vector<std::string> opened = fake::OpenedAddresses();
    opened.erase(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(openedBefore));
    std::vector<WPARAM> commands = PostedSystemCommands();
    commands.erase(commands.begin(),
                   commands.begin() + static_cast<std::ptrdiff_t>(commandsBefore));
    EXPECT_EQ(opened, c.opened) << g_skinButtons[c.row].name;
    EXPECT_EQ(commands, c.systemCommands) << g_skinButtons[c.row].name;
  }
  // The pointer's state is none of its business: nothing armed, no drag, no capture.
  for (const SkinButton& button : g_skinButtons) EXPECT_FALSE(button.armed) << button.name;
  EXPECT_FALSE(g_drag.dragging);
  EXPECT_EQ(GetCapture(), NO_WINDOW);
}

TEST_F(SkinKeyboardTest, KeyboardClicksLeaveAPendingPressAsItWas) {
  // A press on a link arms it; a keyboard click of another button between the press and the
  // release changes nothing of that press.
  Mouse(WM_LBUTTONDOWN, 600, 180);
  Notify(WEB_BUTTON, BN_CLICKED);
  EXPECT_TRUE(g_skinButtons[CHARGE_BUTTON].armed);
  EXPECT_TRUE(g_drag.dragging);
  Mouse(WM_LBUTTONUP, 600, 180);
  EXPECT_EQ(
      fake::OpenedAddresses(),
      (std::vector<std::string>{"https://home.test/velk", "http://pay.test/?payway=10&name=velk"}));
}

TEST_F(SkinKeyboardTest, TheFocusRingFollowsTheFocusAndOnlyItsOwnerTakesItAway) {
  const Surface unfocused = Shown();
  const Rect charge = SkinButtonRect(g_skinButtons[CHARGE_BUTTON]);
  constexpr std::uint32_t RING = 0xFF000000u | FOCUS_RING_COLOR;
  const int outset = FOCUS_RING_GAP + FOCUS_RING_WIDTH;

  int updates = Updates();
  Notify(CHARGE_BUTTON, BN_SETFOCUS);
  EXPECT_EQ(g_focusedSkinButton, CHARGE_BUTTON);
  EXPECT_EQ(Updates(), ++updates) << "the skin is repainted with the ring";
  EXPECT_EQ(Shown().At(charge.left - outset + 5, charge.top - outset), RING) << "top edge";
  EXPECT_EQ(Shown().At(charge.right + outset - 1, charge.top + 5), RING) << "right edge";
  EXPECT_EQ(Shown().At(charge.left + 5, charge.bottom + outset - 2), RING) << "bottom edge";
  EXPECT_EQ(Shown().At(charge.left - outset, charge.top - outset),
            unfocused.At(charge.left - outset, charge.top - outset))
      << "the corner pixel is left out";
  EXPECT_EQ(Shown().At(charge.left - 1, charge.top + 5),
            unfocused.At(charge.left - 1, charge.top + 5))
      << "the gap stays clear";
  EXPECT_EQ(Shown().At(charge.left + 5, charge.top + 5),
            unfocused.At(charge.left + 5, charge.top + 5))
      << "the picture stays untouched";

  // Tab to the next button: the old one's notice comes late, after the new one's.
  Notify(SERVICE_BUTTON, BN_SETFOCUS);
  Notify(CHARGE_BUTTON, BN_KILLFOCUS);
  EXPECT_EQ(g_focusedSkinButton, SERVICE_BUTTON);
  const Rect service = SkinButtonRect(g_skinButtons[SERVICE_BUTTON]);
  EXPECT_EQ(Shown().At(service.left + 5, service.top - outset), RING);
  EXPECT_NE(Shown().At(charge.left + 5, charge.top - outset), RING) << "the old ring is gone";

  updates = Updates();
  Notify(SERVICE_BUTTON, BN_KILLFOCUS);
  EXPECT_EQ(g_focusedSkinButton, NO_SKIN_BUTTON);
  EXPECT_EQ(Updates(), updates + 1);
  EXPECT_EQ(Shown().pixels, unfocused.pixels) << "without the focus the skin is as it was";
  Notify(SERVICE_BUTTON, BN_KILLFOCUS);
  EXPECT_EQ(Updates(), updates + 1) << "no repaint when nothing changed";
}

TEST_F(SkinKeyboardTest, OtherCommandsAreLeftAlone) {
  for (const WPARAM command :
       {MakeCommandParam(SKIN_BUTTON_COMMAND_FIRST - 1, BN_CLICKED),
        MakeCommandParam(SKIN_BUTTON_COMMAND_FIRST + SKIN_BUTTON_COUNT, BN_CLICKED)}) {
    EXPECT_FALSE(OnSkinButtonCommand(command));
  }
  // An unknown notification of a painted button fires nothing and moves no ring.
  EXPECT_TRUE(OnSkinButtonCommand(MakeCommandParam(SKIN_BUTTON_COMMAND_FIRST + WEB_BUTTON, 99)));
  EXPECT_TRUE(fake::OpenedAddresses().empty());
  EXPECT_EQ(g_focusedSkinButton, NO_SKIN_BUTTON);
}

TEST(FocusRingTest, IsClippedAtTheSurfacesEdges) {
  Surface surface(10, 8);
  DrawFocusRing(surface, Rect{1, 1, 4, 4});  // the ring starts at (-3, -3)
  DrawFocusRing(surface, Rect{8, 6, 12, 12});
  constexpr std::uint32_t RING = 0xFF000000u | FOCUS_RING_COLOR;
  // The first ring's right edge, columns 6 and 7, down to its bottom at row 7.
  EXPECT_EQ(surface.At(7, 0), RING);
  EXPECT_EQ(surface.At(6, 7), RING);
  EXPECT_EQ(surface.At(5, 1), 0u) << "inside the ring's gap";
  EXPECT_EQ(surface.At(0, 0), 0u) << "inside the ring, beyond its clipped top-left edges";
  // The second ring's top-left corner pixel (4, 2) is left out; its neighbours are drawn.
  EXPECT_EQ(surface.At(4, 2), 0u);
  EXPECT_EQ(surface.At(5, 2), RING);
  EXPECT_EQ(surface.At(4, 3), RING);
}

TEST(FocusRingTest, IsTwiceAsLargeOnASurfaceOfScaleTwo) {
  Surface surface(40, 40);
  surface.scale = 2;
  DrawFocusRing(surface, Rect{6, 6, 10, 10});  // skin pixels: the ring runs from 2 to 14
  constexpr std::uint32_t RING = 0xFF000000u | FOCUS_RING_COLOR;
  // Its top edge is 4 device pixels deep from device row 4, its corner a 2 x 2 block.
  for (int y = 4; y < 8; ++y) EXPECT_EQ(surface.At(12, y), RING) << y;
  EXPECT_EQ(surface.At(12, 8), 0u) << "the gap begins";
  EXPECT_EQ(surface.At(12, 3), 0u);
  EXPECT_EQ(surface.At(5, 5), 0u) << "the corner block is left out";
  EXPECT_EQ(surface.At(6, 5), RING);
  EXPECT_EQ(surface.At(27, 12), RING) << "the right edge ends at device column 27";
  EXPECT_EQ(surface.At(28, 12), 0u);
}

}  // namespace
}  // namespace launcher_test
