#pragma once

// What may be dragged out of and into the launcher's browser. Images stay in the page, so the
// publisher's artwork cannot be dropped onto the desktop, and links stay out of it, so a drop
// cannot lead the browser away from the publisher's pages. Every other drag goes on.

#include "engine/cef_drag_data.h"

// True when a drag that starts in the page must be cancelled: it carries a file whose extension
// is exactly ".png", ".jpg" or ".gif". The comparison is case-sensitive over the whole
// extension, so ".PNG", ".jpeg" and ".gifv" are let through, as are an empty extension, text and
// links.
bool CancelsDragOut(CefDragData& dragData);

// True when a drag that enters the browser must be cancelled: it carries a link. Text and files
// go on.
bool CancelsDragIn(CefDragData& dragData);
