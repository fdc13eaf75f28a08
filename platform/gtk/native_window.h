#pragma once

// Native access to the GTK windows behind platform handles, for the other platform-bound code
// (the WebKitGTK binding). Portable code never includes this header.

#include <gtk/gtk.h>

#include "platform/platform.h"

namespace platform::gtk {

// Places a native widget as a child window of a top-level window, at a rectangle in the
// parent's client coordinates, and returns its handle. The handle stays the same for the child's
// whole life. Default processing of WM_SETFOCUS posted to it gives the widget the keyboard focus.
// A colour-keyed parent reshapes itself so the child's rectangle shows. Returns NO_WINDOW when
// the parent is not a live top-level window.
Window CreateChildWindow(Window parent, GtkWidget* widget, int x, int y, int width, int height,
                         bool visible);

// Covers a child window of a colour-keyed window with what the key colour lets through there,
// the owner's layered image beneath the window, or takes the cover away. For a child that has
// nothing to show yet, so that the key colour does not fill its place. The child goes on drawing
// under the cover and taking input. Where the parent is not colour-keyed or its owner has no
// layered image, nothing covers the child. A child starts uncovered.
void SetChildCovered(Window child, bool covered);

// Gives a handle to a GtkWindow that other platform-bound code made itself (an engine's popup
// window, say), so it can be compared, posted to and destroyed like any other window. It has no
// procedure: its messages get default processing. The handle is forgotten when the GtkWindow is
// destroyed. Returns NO_WINDOW for a widget that is not a GtkWindow.
Window AdoptTopLevelWindow(GtkWidget* gtkWindow);

// Gives a handle to the GtkWindow of a dialog: messages sent to it go to `procedure`, and it is
// owned by `owner` (when that is a live window), so it is hidden and destroyed with it. Returns
// NO_WINDOW for a widget that is not a GtkWindow.
Window AdoptDialogWindow(GtkWidget* gtkWindow, Window owner, DialogProc procedure);

// True once the loop has taken the quit message; a nested loop (a modal dialog's) ends then too.
bool QuitMessageArrived();

// The GTK widget behind a handle: the GtkWindow of a top-level window, the widget of a child
// window, or nullptr for an unknown handle.
GtkWidget* GetNativeWidget(Window window);

// The handle of the child window whose widget this is, or NO_WINDOW.
Window FindChildWindow(GtkWidget* widget);

}  // namespace platform::gtk
