#pragma once

// The skin's buttons for the keyboard and for screen readers. Each is also a painted button of
// the main window, named as a player reads it, at the rectangle of its picture: Tab and Shift+Tab
// reach it, Enter and Space fire it, and an assistive technology sees a push button there whose
// action fires it. Firing a button this way carries out its action as a click's release would;
// the pointer's press, arming and dragging are not involved and stay as they are.

#include "platform/platform.h"

// The command of the painted button of row r is SKIN_BUTTON_COMMAND_FIRST + r.
constexpr std::uint16_t SKIN_BUTTON_COMMAND_FIRST = 1001;

// Gives the main window one painted button per row of g_skinButtons, in table order, at the
// rectangles where the images are painted.
void ExposeSkinButtons();

// A WM_COMMAND of the main window. For a painted button's command: BN_CLICKED carries out the
// row's action; BN_SETFOCUS and BN_KILLFOCUS move the focus ring to the row or take it away, and
// repaint the skin when the ring changed. Returns true when the command was a painted button's,
// false for every other command, which is left alone.
bool OnSkinButtonCommand(platform::WPARAM wParam);
