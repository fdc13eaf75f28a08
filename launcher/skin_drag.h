#pragma once

// Dragging the launcher: while the left button is held, the main window follows the pointer by
// the pointer's offset from where it was pressed. The browser host window is a child of the main
// window (a platform mapping), so it moves with it and stays exactly over it.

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

// Moves the main window by the cursor's offset from its position at the press, keeping the
// skin's size; nothing moves while the cursor is where it was pressed. A host window that is not
// a child of the main window moves by the same offset from its own rectangle at the press. No
// window is repainted: the main window keeps its pushed skin image, and the browser moves with
// the host window.
void TakeDragStep();
