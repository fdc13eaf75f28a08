#pragma once

// The skinned main window: its class, its creation and borderless restyle, and its procedure.

#include "platform/platform.h"

// Posted by the main window to itself once its first frame is on screen: the browser starts
// then, so the skin never waits for the engine.
constexpr std::uint32_t WM_SKIN_SHOWN = platform::WM_USER + 1;

// Registers the main window class "VELK" (g_windowClassName) with MainWindowProc, the class
// icons and the arrow cursor. Its result is not tested: a failed registration makes the window's
// creation fail.
void RegisterMainWindowClass();

// Creates the main window centred on the primary screen at the skin's size, restyles it to a
// borderless window, stores it in g_mainWindow, gives it the skin's buttons as painted buttons,
// shows it and paints it at once, and asks for
// WM_SKIN_SHOWN after the frame that shows it. Returns false when the window could not be
// created.
bool CreateMainWindow(platform::ShowCommand show);

// The main window's procedure: creation makes the browser host (before g_mainWindow is set),
// WM_SKIN_SHOWN starts the browser in it, a close request destroys the window once the player
// has agreed to end any running downloads (ConfirmCloseWhileDownloading), destruction ends the
// loop, paint pushes the skin; the left button and pointer moves work the skin's buttons and
// drag the launcher; CMD_ABOUT runs the About dialog and CMD_EXIT destroys the window; the
// painted buttons' commands fire the skin's buttons and move their focus ring; everything else
// gets default processing.
platform::LRESULT MainWindowProc(platform::Window window, std::uint32_t message,
                                 platform::WPARAM wParam, platform::LPARAM lParam);
