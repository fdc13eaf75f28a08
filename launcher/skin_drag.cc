#include "launcher/skin_drag.h"

#include "common/launcher_globals.h"
#include "host/browser_host.h"

DragState g_drag;

void StartDrag() {
  g_drag.dragging = true;
  g_drag.handOverTried = false;
  g_drag.cursorAtPress = platform::GetCursorPos();
  g_drag.mainRectAtPress = platform::GetWindowRect(g_mainWindow);
  g_drag.hostRectAtPress = platform::GetWindowRect(g_hostWindow);
}

void TakeDragStep() {
  const platform::Point cursor = platform::GetCursorPos();
  if (cursor == g_drag.cursorAtPress) return;
  if (!g_drag.handOverTried) {
    g_drag.handOverTried = true;
    if (platform::BeginWindowMoveDrag(g_mainWindow, g_drag.cursorAtPress)) return;
  }
  if (platform::IsWindowMoveDragHanded(g_mainWindow)) return;
  const int dx = cursor.x - g_drag.cursorAtPress.x;
  const int dy = cursor.y - g_drag.cursorAtPress.y;
  platform::MoveWindow(g_mainWindow, g_drag.mainRectAtPress.left + dx,
                       g_drag.mainRectAtPress.top + dy, g_skinWidth, g_skinHeight);
  // The host window is a child of the main window and goes with it. Were it a window of its own,
  // it would move from its own rectangle at the press by the same offset, so it stays exactly
  // over the main window however the drag goes.
  if (g_hostWindow != platform::NO_WINDOW &&
      platform::GetParent(g_hostWindow) == platform::NO_WINDOW) {
    platform::MoveWindow(g_hostWindow, g_drag.hostRectAtPress.left + dx,
                         g_drag.hostRectAtPress.top + dy, g_skinWidth, g_skinHeight);
  }
}
