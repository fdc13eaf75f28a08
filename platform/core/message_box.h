#pragma once

// The procedure of a message box (platform.h's MessageBox), the same on every backend: the
// backends build the box each with its toolkit's controls, and each runs it with this procedure,
// so that every way of closing a message box ends it alike.

#include <cstdint>

#include "platform/platform.h"

namespace platform::core {

// A message box's dialog procedure: WM_INITDIALOG is handled (the default button takes the
// focus), and its one button, Enter (IDOK), Escape and the close request (IDCANCEL) all end the
// box with IDOK, which is all that MessageBox returns for a box that was answered. Everything
// else is left to the dialog.
LRESULT MessageBoxProcedure(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::core
