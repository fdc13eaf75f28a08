#pragma once

// A strip of status lines inside a window, in the skin's colours: each line a short text, with a
// progress bar and a button when it has them. The launcher shows running downloads there, and
// the notices of downloads that ended when the desktop has no notification service.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct StatusRow {
  // What the row's line shows before `text`; always whole.
  std::string lead;
  // The part of the line that is shortened in its middle, with an ellipsis, when the row is too
  // narrow for the whole line.
  std::string text;
  // What the line shows after `text`; always whole, since it carries what the player reads at a
  // glance (the figures of a download).
  std::string figures;
  // 0 to 100 draws a bar filled that far; a negative value draws none.
  int percent = -1;
  // The button's label; empty for no button.
  std::string buttonText;
  // The command that a click on the button posts, as WM_COMMAND, to the panel's parent.
  std::uint16_t buttonCommand = 0;
};

// The height of one row, in pixels, and the most rows a panel shows.
constexpr int STATUS_ROW_HEIGHT = 22;

// Creates the panel as a hidden child window of `parent` (a top-level window or a child window),
// at (x, y) in the parent's client coordinates and `width` pixels wide. Main thread. Returns
// NO_WINDOW when the parent is not a live window.
Window CreateStatusPanel(Window parent, int x, int y, int width);

// Replaces the panel's rows, in order: the panel is as tall as its rows, shown while it has
// any and hidden when it has none. Rows that stay keep their widgets, so a button under the
// pointer is not lost between two updates. Main thread. Unknown windows are ignored.
void SetStatusRows(Window panel, const std::vector<StatusRow>& rows);

}  // namespace platform
