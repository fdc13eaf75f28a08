#pragma once

// How a browser's CefBrowserSettings become the WebKitSettings of its view. Every field that has
// a WebKitSettings counterpart is one row of one table, so the mapping is read and checked in one
// place; script clipboard access is always off, whatever its field says. Fields that the binding
// carries out itself (drag and drop, page-initiated close, developer tools) are read by the
// browser; the rest have no counterpart in WebKitGTK, and engine/webkit/README.md says why for
// each.

#include <webkit2/webkit2.h>

#include "engine/cef_browser_settings.h"

namespace engine_webkit {

// Applies every row of the table to `settings`: each flag through its setter (inverted where the
// field disables what the setter enables), turns script clipboard access off, and sets the
// default encoding when it is not empty.
void ApplyBrowserSettings(WebKitSettings* settings, const CefBrowserSettings& browserSettings);

}  // namespace engine_webkit
