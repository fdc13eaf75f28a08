#include "launcher/skin_input.h"

#include <cstdio>

#include "common/launcher_globals.h"
#include "launcher/skin_buttons.h"
#include "launcher/skin_drag.h"

namespace {

void WriteTrace(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

}  // namespace

platform::LRESULT OnSkinMouseMove(platform::LPARAM lParam) {
  // An armed minimise or close button does not stop the drag; an armed link button does, so a
  // press on a link never moves the launcher.
  if (g_drag.dragging && !IsLinkButtonArmed()) {
    TakeDragStep();
    return 1;
  }
  const bool overLink = IsInLinkButton(SkinPointFromParam(lParam));
  platform::SetClassCursor(g_mainWindow,
                           overLink ? platform::Cursor::Hand : platform::Cursor::Arrow);
  return 0;
}

platform::LRESULT OnSkinButtonDown(platform::LPARAM lParam) {
  // The window's contents stay visible while it is dragged without any desktop setting: the skin
  // is one pushed image that the window keeps and carries along, so a move needs no repaint.
  const SkinPoint point = SkinPointFromParam(lParam);
  for (SkinButton& button : g_skinButtons) {
    if (IsInSkinButton(button, point)) button.armed = true;
  }
  if (platform::GetCapture() != g_mainWindow) platform::SetCapture(g_mainWindow);
  StartDrag();
  WriteTrace(PRESS_TRACE);
  return 1;
}

platform::LRESULT OnSkinButtonUp(platform::LPARAM lParam) {
  g_drag.dragging = false;
  if (platform::GetCapture() == g_mainWindow) platform::ReleaseCapture();
  WriteTrace(RELEASE_TRACE);

  const SkinPoint point = SkinPointFromParam(lParam);
  bool fired = false;
  for (SkinButton& button : g_skinButtons) {
    if (button.armed && IsInSkinButton(button, point)) {
      button.action();
      button.armed = false;
      fired = true;
    }
  }
  // A release that fires nothing ends every press: a button pressed and released elsewhere must
  // not stay armed, or it would keep stopping drags and fire at some later, unrelated release
  // over it.
  if (!fired) {
    for (SkinButton& button : g_skinButtons) button.armed = false;
  }
  return 1;
}
