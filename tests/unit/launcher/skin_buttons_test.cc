// The skin's buttons on the fake desktop: their hit rectangles, and what a press and a release
// arm and fire.

#include <gtest/gtest.h>

#include "tests/unit/launcher/skin_window_fixture.h"

namespace launcher_test {
namespace {
using namespace platform;

// Sends presses and releases at skin coordinates to the main window and checks which buttons they
// reach. Minimise and close show their effect as system commands, which Click returns, while the
// four link buttons show theirs as opened addresses, which NewlyOpened returns. The button table
// and the skin images are shared globals, and hit tests depend on the image sizes, so a test that
// replaces an image changes the button's area too.
class SkinButtonsTest : public SkinWindowTest {
 protected:
  // The addresses that ShellOpen received since the last call.
  std::vector<std::string> NewlyOpened() {
    std::vector<std::string> opened = fake::OpenedAddresses();
    // The fake's list keeps growing during a test, so the part already reported is cut off. With 1
    // address seen and 3 in the list, the last 2 are returned and the count becomes 3. The list
    // must not be cleared midway, or this range would run past its end.
    opened.erase(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(seenOpened_));
    seenOpened_ += opened.size();
    return opened;
  }

  static bool AnyArmed() {
    for (const SkinButton& button : g_skinButtons) {
      if (button.armed) return true;
    }
    return false;
  }

 private:
  // Starts at 0 for each test, because GoogleTest builds a new fixture object every time.
  std::size_t seenOpened_ = 0;
};

// A 30-pixel glyph at x = 919 accepts 919 to 949 inclusive, which is 31 columns. The web label at
// 435 is 80 wide and so ends at 515. Each false case beside an edge lies one pixel beyond it.
TEST_F(SkinButtonsTest, HitRectanglesIncludeBothEdgesAndNoNegativePoint) {
  struct Case {
    SkinButtonRow row;
    SkinPoint point;
    bool inside;
  };
  for (const Case& c : std::initializer_list<Case>{
           {MINIMIZE_BUTTON, {919, 120}, true},  // top-left corner
           {MINIMIZE_BUTTON, {949, 150}, true},  // (left + w, top + h)
           {MINIMIZE_BUTTON, {950, 150}, false},
           {MINIMIZE_BUTTON, {949, 151}, false},
           {MINIMIZE_BUTTON, {918, 135}, false},
           {MINIMIZE_BUTTON, {934, 119}, false},
           {CLOSE_BUTTON, {989, 150}, true},
           {CLOSE_BUTTON, {990, 150}, false},
           {WEB_BUTTON, {515, 192}, true},
           {WEB_BUTTON, {516, 192}, false},
           {CHARGE_BUTTON, {655, 192}, true},
           {SERVICE_BUTTON, {725, 172}, true},
           {BBS_BUTTON, {945, 193}, false},
           {MINIMIZE_BUTTON, {-1, -1}, false},
           {WEB_BUTTON, {-435, -172}, false},
       }) {
    // The row serves as an index, so the SkinButtonRow values must follow the order of
    // g_skinButtons.
    EXPECT_EQ(IsInSkinButton(g_skinButtons[c.row], c.point), c.inside)
        << "row " << c.row << " at " << c.point.x << "," << c.point.y;
  }
}

TEST_F(SkinButtonsTest, AnEmptyImageLeavesOnlyTheCornerPointAndSizesAreReadAtEveryTest) {
  const SkinButton& charge = g_skinButtons[CHARGE_BUTTON];
  ASSERT_TRUE(IsInSkinButton(charge, {600, 180}));
  // The button keeps its position but its size drops to 0 x 0. With both edges included, only the
  // point (585, 172) still satisfies the test.
  g_skinImages[SKIN_CHARGE] = Image{};
  EXPECT_FALSE(IsInSkinButton(charge, {600, 180}));
  EXPECT_TRUE(IsInSkinButton(charge, {585, 172}));
  EXPECT_FALSE(IsInSkinButton(charge, {586, 172}));
  EXPECT_FALSE(IsInSkinButton(charge, {585, 173}));
}

TEST_F(SkinButtonsTest, APressAndAReleaseOverAButtonFireItsAction) {
  const std::string home = HOME_PAGE_URL, payment = PAYMENT_PAGE_URL;
  struct Case {
    const char* name;
    SkinPoint press, release;
    std::vector<WPARAM> commands;
    std::vector<std::string> opened;
  };
  // A button fires only if it contains both the press and the release, though the two points may
  // differ, as in the charge case. Each row names the exact commands and addresses, so an extra
  // action fails as well as a missing one.
  const std::vector<Case> cases = {
      {"minimise", {930, 130}, {930, 130}, {SC_MINIMIZE}, {}},
      {"close", {970, 130}, {970, 130}, {SC_CLOSE}, {}},
      {"close at its far corner", {989, 150}, {989, 150}, {SC_CLOSE}, {}},
      {"web", {440, 180}, {440, 180}, {}, {home}},
      {"charge", {600, 180}, {650, 190}, {}, {payment}},
      {"service", {730, 180}, {730, 180}, {}, {home}},
      {"bbs", {880, 180}, {880, 180}, {}, {home}},
      {"a link released on another link", {440, 180}, {600, 180}, {}, {}},
      {"released outside every button", {100, 300}, {100, 300}, {}, {}},
      {"pressed off a button and released on one", {100, 300}, {970, 130}, {}, {}},
      // With the mouse captured, a release outside the window reports negative positions.
      {"close released outside the window", {970, 130}, {-40, -35}, {}, {}},
  };
  for (const Case& c : cases) {
    // The click has to come before NewlyOpened, which then reports only this case's addresses.
    // Calling it in every case, even where nothing should open, keeps one case's result out of the
    // next.
    EXPECT_EQ(Click(c.press.x, c.press.y, c.release.x, c.release.y), c.commands) << c.name;
    EXPECT_EQ(NewlyOpened(), c.opened) << c.name;
    // The cases share one window and one button table, so a button left armed here could fire in a
    // later case.
    EXPECT_FALSE(AnyArmed()) << c.name << ": no button waits after its release";
  }
}

TEST_F(SkinButtonsTest, APointInTwoButtonsFiresBothInTableOrder) {
  // A wider minimise glyph overlaps the close glyph from x = 959 to 964.
  g_skinImages[SKIN_MINIMIZE] = Opaque(45, 30);
  // With a width of 45 the minimise area runs from 919 to 964, so x = 960 lies in both buttons.
  // Neither hit ends the search, and the table order decides which command is posted first.
  EXPECT_EQ(Click(960, 130, 960, 130), (std::vector<WPARAM>{SC_MINIMIZE, SC_CLOSE}));
}

TEST_F(SkinButtonsTest, ALinkReleasedElsewhereNeitherFiresLaterNorStopsADrag) {
  EXPECT_TRUE(Click(440, 180, 100, 300).empty());
  EXPECT_TRUE(NewlyOpened().empty());

  // A later press elsewhere, released over that link, is no click on it.
  EXPECT_TRUE(Click(100, 300, 440, 180).empty());
  EXPECT_TRUE(NewlyOpened().empty()) << "the earlier press must not open the page now";

  // Nor does the link keep stopping drags.
  const Rect before = GetWindowRect(g_mainWindow);
  // The cursor is placed before the press because the drag measures from there: moving from 500 to
  // 520 shifts the window's left edge by 20. A result of 1 from the move means it was handled as a
  // drag, which a link still armed would prevent.
  fake::SetCursorPos({500, 500});
  Mouse(WM_LBUTTONDOWN, 100, 300);
  fake::SetCursorPos({520, 510});
  EXPECT_EQ(Mouse(WM_MOUSEMOVE, 120, 310), 1);
  EXPECT_EQ(GetWindowRect(g_mainWindow).left, before.left + 20);
}

}  // namespace
}  // namespace launcher_test
