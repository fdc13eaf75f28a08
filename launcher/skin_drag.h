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
  // The move of this drag was offered to the desktop's window manager (a platform mapping); while
  // it has it, the drag's steps move nothing themselves.
  bool handOverTried = false;
};

extern DragState g_drag;

// Enters dragging and records the cursor's screen position and both windows' screen rectangles.
void StartDrag();

// Moves the main window by the cursor's offset from its position at the press, keeping the
// skin's size; nothing moves while the cursor is where it was pressed. Where a window manager
// runs, the first step hands the move to it instead (a platform mapping: a compositor may forbid
// a window to move itself), and it moves the window by the same offset until the release; should
// it not take the move, the steps move the window as above. A host window that is not
// a child of the main window moves by the same offset from its own rectangle at the press. No
// window is repainted: the main window keeps its pushed skin image, and the browser moves with
// the host window.
void TakeDragStep();
