#include "launcher/skin_buttons.h"

#include "launcher/button_actions.h"

// The corners come from the same constants that painting uses, so a button is where its picture
// is.
SkinButton g_skinButtons[SKIN_BUTTON_COUNT] = {
    {SKIN_MINIMIZE, WINDOW_BUTTON_POINTS[MINIMIZE_POINT].x, WINDOW_BUTTON_POINTS[MINIMIZE_POINT].y,
     MinimizeLauncher, false, false},
    {SKIN_CLOSE, WINDOW_BUTTON_POINTS[CLOSE_POINT].x, WINDOW_BUTTON_POINTS[CLOSE_POINT].y,
     CloseLauncher, false, false},
    {SKIN_WEB, WEB_LABEL_POINT.x, WEB_LABEL_POINT.y, OpenHomePage, true, false},
    {SKIN_CHARGE, CHARGE_LABEL_POINT.x, CHARGE_LABEL_POINT.y, OpenPaymentPage, true, false},
    {SKIN_SERVICE, SERVICE_LABEL_POINT.x, SERVICE_LABEL_POINT.y, OpenHomePage, true, false},
    {SKIN_BBS, BBS_LABEL_POINT.x, BBS_LABEL_POINT.y, OpenHomePage, true, false},
};

SkinPoint SkinPointFromParam(platform::LPARAM lParam) {
  return SkinPoint{platform::PointXFromParam(lParam),
                   platform::PointYFromParam(lParam) + CLIENT_TOP_OFFSET};
}

bool IsInSkinButton(const SkinButton& button, SkinPoint point) {
  const platform::Image& image = g_skinImages[button.image];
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
  for (const SkinButton& button : g_skinButtons) {
    if (button.handCursor && button.armed) return true;
  }
  return false;
}
