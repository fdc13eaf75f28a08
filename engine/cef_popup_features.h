#pragma once

// What a page asked for when it opened a popup: the placement of the new window, each part only
// when the page gave it, and which window decorations it wants.

struct CefPopupFeatures {
  int x = 0;
  bool x_set = false;
  int y = 0;
  bool y_set = false;
  int width = 0;
  bool width_set = false;
  int height = 0;
  bool height_set = false;
  bool menu_bar_visible = true;
  bool status_bar_visible = true;
  bool tool_bar_visible = true;
  bool scrollbars_visible = true;
  // The player's own action opened the popup: a press of theirs in the browser shortly before
  // (the engine's binding says how shortly), each press counting for one popup only.
  bool user_gesture = false;
};
