#pragma once

// The About dialog (dialog resource 103): the launcher's name and version, and an OK button.

#include "platform/platform.h"

// Runs the About dialog modally over `owner` and returns once the user has closed it.
void RunAboutDialog(platform::Window owner);

// The dialog's procedure: on WM_INITDIALOG it returns true, so the default button takes the
// keyboard focus; WM_COMMAND with IDOK or IDCANCEL ends the dialog with that command as its
// result and returns true; everything else returns false.
platform::LRESULT AboutDialogProc(platform::Window dialog, std::uint32_t message,
                                  platform::WPARAM wParam, platform::LPARAM lParam);
