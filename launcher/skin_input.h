#pragma once

// The main window's left mouse button and pointer moves: arming and firing the skin's buttons,
// the hand cursor over the link buttons, and dragging the launcher. Each takes the message's
// lParam (the client position) and returns the message's result.

#include "platform/platform.h"

// Trace lines written to standard output on every left-button press and release.
constexpr const char* PRESS_TRACE = "DDDDDDDDDDDDDDDDDN\r\n";
constexpr const char* RELEASE_TRACE = "UUUUUUUUUUUUUUP\r\n";

// WM_MOUSEMOVE. While dragging, and unless a link button is armed, takes a drag step and returns
// 1. Otherwise makes the main window class's cursor the hand over a link button and the arrow
// elsewhere, and returns 0.
platform::LRESULT OnSkinMouseMove(platform::LPARAM lParam);

// WM_LBUTTONDOWN. Arms every button under the point, enters dragging, captures the mouse for
// the main window, records where the drag starts and writes the press trace. Returns 1.
platform::LRESULT OnSkinButtonDown(platform::LPARAM lParam);

// WM_LBUTTONUP. Leaves dragging, releases the capture, writes the release trace, then fires and
// disarms, in table order, every armed button under the point. A release that fires nothing
// disarms every button. Returns 1.
platform::LRESULT OnSkinButtonUp(platform::LPARAM lParam);
