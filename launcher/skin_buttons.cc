/*
 * Ties each painted button to its picture, corner, action and armed flag, and answers where the
 * buttons are and whether a link is pressed. A mouse position is first shifted into skin
 * coordinates, then tested against the rows. Extents come from the 1x images, so they hold real
 * sizes only after the images are loaded.
 */
#include "launcher/skin_buttons.h"

#include "launcher/button_actions.h"

// The corners come from the same constants that painting uses, so a button is where its picture
// is.
SkinButton g_skinButtons[SKIN_BUTTON_COUNT] = {
    {SKIN_MINIMIZE, WINDOW_BUTTON_POINTS[MINIMIZE_POINT].x, WINDOW_BUTTON_POINTS[MINIMIZE_POINT].y,
     MinimizeLauncher, false, "最小化", false},
    {SKIN_CLOSE, WINDOW_BUTTON_POINTS[CLOSE_POINT].x, WINDOW_BUTTON_POINTS[CLOSE_POINT].y,
     CloseLauncher, false, "关闭", false},
    {SKIN_WEB, WEB_LABEL_POINT.x, WEB_LABEL_POINT.y, OpenHomePage, true, "官网", false},
    {SKIN_CHARGE, CHARGE_LABEL_POINT.x, CHARGE_LABEL_POINT.y, OpenPaymentPage, true, "充值", false},
    {SKIN_SERVICE, SERVICE_LABEL_POINT.x, SERVICE_LABEL_POINT.y, OpenHomePage, true, "客服", false},
    {SKIN_BBS, BBS_LABEL_POINT.x, BBS_LABEL_POINT.y, OpenHomePage, true, "论坛", false},
};

int g_focusedSkinButton = NO_SKIN_BUTTON;

platform::Rect SkinButtonRect(const SkinButton& button) {
  const platform::Image& image = g_skinImages[button.image];
  return platform::Rect{button.left, button.top, button.left + image.width,
                        button.top + image.height};
}

SkinPoint SkinPointFromParam(platform::LPARAM lParam) {
  // Only y shifts: client point (5, 0) is skin point (5, 30).
  return SkinPoint{platform::PointXFromParam(lParam),
                   platform::PointYFromParam(lParam) + CLIENT_TOP_OFFSET};
}

bool IsInSkinButton(const SkinButton& button, SkinPoint point) {
  const platform::Image& image = g_skinImages[button.image];
  // With left 10 and width 20, x from 10 through 30 hits, which is 21 columns.
  return button.left <= point.x && point.x <= button.left + image.width && button.top <= point.y &&
         point.y <= button.top + image.height;
}

bool IsInLinkButton(SkinPoint point) {
  for (const SkinButton& button : g_skinButtons) {
    if (button.handCursor && IsInSkinButton(button, point)) return true;
  }
  return false;
}

bool IsLinkButtonArmed() {
  // Reads the flags, not the pointer, so a pressed link still counts after the pointer has left
  // it.
  for (const SkinButton& button : g_skinButtons) {
    if (button.handCursor && button.armed) return true;
  }
  return false;
}
