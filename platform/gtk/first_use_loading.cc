#include "platform/gtk/first_use_loading.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace platform::gtk {

void LoadFirstUseParts() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  // Xlib loads libXcursor the first time it makes a one-bit pixmap, which GDK does when it
  // realizes a window; once tried, it never loads it again.
  Display* xDisplay = GDK_DISPLAY_XDISPLAY(display);
  XFreePixmap(xDisplay, XCreatePixmap(xDisplay, DefaultRootWindow(xDisplay), 1, 1, 1));
  // The tooltip window's template holds an image and a label; GTK makes the tooltip at the
  // pointer's first crossing into a window, often before that window's first frame.
  g_type_ensure(GTK_TYPE_IMAGE);
  g_type_ensure(GTK_TYPE_LABEL);
}

}  // namespace platform::gtk
