#pragma once

// The skinned main window: its class, its creation and borderless restyle, and its procedure.

#include "platform/platform.h"

// Registers the main window class "VELK" (g_windowClassName) with MainWindowProc, the class
// icons and the arrow cursor. Its result is not tested: a failed registration makes the window's
// creation fail.
void RegisterMainWindowClass();

// Creates the main window centred on the primary screen at the skin's size, restyles it to a
// borderless window, stores it in g_mainWindow, shows it and paints it at once. Returns false
// when the window could not be created.
bool CreateMainWindow(platform::ShowCommand show);

// The main window's procedure: creation starts the browser host (before g_mainWindow is set),
// destruction ends the loop, paint pushes the skin; the left button and pointer moves work the
// skin's buttons and drag the launcher; CMD_ABOUT runs the About dialog and CMD_EXIT destroys the
// window; everything else gets default processing.
platform::LRESULT MainWindowProc(platform::Window window, std::uint32_t message,
                                 platform::WPARAM wParam, platform::LPARAM lParam);
