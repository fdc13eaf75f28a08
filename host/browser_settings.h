#pragma once

// Turns the browser switches of g_commandLine into the settings of each new browser. Every
// field of CefBrowserSettings except `size` has a switch of the same name with underscores
// turned into hyphens ("drag-drop-disabled" sets `drag_drop_disabled`). A flag is set by the
// switch's presence, whatever value it carries; "default-encoding" and
// "user-style-sheet-location" copy their values. These switches are independent of the
// engine-wide ones.

#include "engine/cef_browser_settings.h"

// Fills every switch-driven field of `settings`. Leaves the record untouched when g_commandLine
// is null.
void FillBrowserSettings(CefBrowserSettings& settings);
