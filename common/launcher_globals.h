#pragma once

// The launcher's globals. Only the main thread reads or writes them, so they need no lock.

#include <string>

#include "platform/platform.h"

// Capacity of the title and class-name texts, terminator included.
constexpr std::size_t MAX_LOADSTRING = 100;

// The main window. Set only after its creation has returned, so it is still empty while the
// window handles its creation message.
extern platform::Window g_mainWindow;

// The size of "bg.png": the size of the main window, the host window and the skin surface.
extern int g_skinWidth;
extern int g_skinHeight;

// Caption and class name of the main window, from string resources 103 and 109.
extern std::string g_windowTitle;
extern std::string g_windowClassName;

// Handed to every layered update of the skin.
extern platform::BlendFunction g_skinBlend;

// The top-left corner that centres a rectangle of the given size on the primary screen. Each
// halving is an arithmetic shift, so a negative difference rounds toward minus infinity.
platform::Point CentreOnPrimaryScreen(int width, int height);
