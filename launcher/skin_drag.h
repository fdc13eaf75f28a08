#pragma once

// Dragging the launcher: while the left button is held, the main window and the browser host
// window follow the pointer together, each by the pointer's offset from where it was pressed.

#include "platform/platform.h"

struct DragState {
  // Set on every left-button press and cleared on every left-button release.
  bool dragging = false;
  // Screen positions at the last press.
  platform::Point cursorAtPress;
  platform::Rect mainRectAtPress;
  platform::Rect hostRectAtPress;
};

extern DragState g_drag;

// Enters dragging and records the cursor's screen position and both windows' screen rectangles.
void StartDrag();

// Moves both windows by the cursor's offset from its position at the press, keeping the skin's
// size; nothing moves while the cursor is where it was pressed. Neither window is repainted: the
// main window keeps its pushed skin image, and the browser moves with the host window.
void TakeDragStep();
