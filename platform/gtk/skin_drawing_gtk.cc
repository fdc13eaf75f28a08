// Drawing and shapes on GTK 3: WM_PAINT in the draw signal, class backgrounds, layered images
// and the shapes they give their windows, colour keys, and the covers of child windows.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/gtk/alpha_region.h"
#include "platform/gtk/native_window.h"
#include "platform/gtk/window_table.h"
#include "platform/platform.h"

namespace platform {
using namespace gtk;
namespace {

// Alpha from which a pixel belongs to the visible shape when no compositing manager blends
// alpha. Fainter edge pixels would show as dark fringes on an opaque window.
constexpr std::uint32_t BOUNDING_ALPHA = 128;
// The same while a compositing manager blends alpha: every pixel that is not fully transparent,
// so the soft edges stay for it to blend, and the window's shape stays the skin's outline for
// the compositor (the input shape, and a shadow drawn from the shape).
constexpr std::uint32_t COMPOSITED_BOUNDING_ALPHA = 1;

cairo_t* g_paintContext = nullptr;  // set while a draw signal dispatches WM_PAINT

// The top-level window that a window lies in (itself for a top-level), and where the window's
// top-left corner is in that top-level's window coordinates.
WindowObject* TopLevelOf(WindowObject* window, Point* offset = nullptr) {
  Point at;
  while (window != nullptr && window->parent != NO_WINDOW) {
    at.x += window->rect.left;
    at.y += window->rect.top;
    window = Find(window->parent);
  }
  if (offset != nullptr) *offset = at;
  return window;
}

// Runs after a covered child's own drawing. A child of a colour-keyed window is painted over with
// its parent's owner's layered image, which lies under the parent: what the key colour would let
// through if the child were not there.
gboolean OnCoveredChildDrawn(GtkWidget*, cairo_t* cr, gpointer data) {
  WindowObject* child = Find(HandleFrom(data));
  if (child == nullptr) return FALSE;
  WindowObject* parent = Find(child->parent);
  if (parent == nullptr || !parent->colorKeyed) return FALSE;
  // Beneath a colour-keyed child window lies its top-level's layered image; beneath a colour-keyed
  // top-level window, its owner's.
  WindowObject* beneath = nullptr;
  Point offset;
  if (IsClassChild(parent)) {
    beneath = TopLevelOf(parent, &offset);
    offset.x = -offset.x - child->rect.left;
    offset.y = -offset.y - child->rect.top;
  } else if ((beneath = Find(parent->owner)) != nullptr) {
    offset.x = beneath->rect.left - parent->rect.left - child->rect.left;
    offset.y = beneath->rect.top - parent->rect.top - child->rect.top;
  }
  if (beneath == nullptr || beneath->layeredImage == nullptr) return FALSE;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, beneath->layeredImage, offset.x, offset.y);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

}  // namespace

namespace gtk {

// The key-coloured background of a colour-keyed window is transparent; what remains visible and
// clickable is exactly its visible children.
void UpdateKeyShape(WindowObject* window) {
  if (!IsClassTopLevel(window) || !window->colorKeyed) return;
  cairo_region_t* region = cairo_region_create();
  for (Window childHandle : window->children) {
    WindowObject* child = Find(childHandle);
    if (child == nullptr || !gtk_widget_get_visible(child->widget)) continue;
    const cairo_rectangle_int_t area{child->rect.left, child->rect.top, child->rect.Width(),
                                     child->rect.Height()};
    cairo_region_union_rectangle(region, &area);
  }
  gtk_widget_shape_combine_region(window->widget, region);
  gtk_widget_input_shape_combine_region(window->widget, region);
  cairo_region_destroy(region);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return FALSE;
  if (window->layeredImage == nullptr) {
    g_paintContext = cr;
    SendMessage(window->handle, WM_PAINT, 0, 0);
    g_paintContext = nullptr;
    window = Find(HandleFrom(data));
    if (window == nullptr) return FALSE;
  }
  if (window->layeredImage != nullptr) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, window->layeredImage, 0, 0);
    cairo_paint_with_alpha(cr, window->layeredAlpha);
    cairo_restore(cr);
  }
  // A drawing made before the X server mapped the window is lost; only one made after it shows.
  GdkWindow* gdkWindow = gtk_widget_get_window(window->widget);
  if (!window->afterFrame.empty() && gdkWindow != nullptr &&
      (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_WITHDRAWN) == 0) {
    window->drawnForAfterFrame = true;
  }
  return FALSE;
}

// Default processing of a child window's WM_PAINT draws its class background into its place in
// the top-level's drawing; its children draw after it.
gboolean OnChildDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  if (Find(HandleFrom(data)) == nullptr) return FALSE;
  cairo_t* outer = g_paintContext;
  g_paintContext = cr;
  SendMessage(HandleFrom(data), WM_PAINT, 0, 0);
  g_paintContext = outer;
  return FALSE;
}

void PaintClassBackground(WindowObject* window) {
  Color color = 0;
  if (g_paintContext != nullptr && core::BackgroundToFill(window, &color)) {
    cairo_save(g_paintContext);
    cairo_set_operator(g_paintContext, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(g_paintContext, ((color >> 16) & 0xFF) / 255.0,
                         ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
    cairo_paint(g_paintContext);
    cairo_restore(g_paintContext);
  }
}

// The shapes of a top-level window from its layered image: clicks reach every pixel that is not
// fully transparent; the visible shape keeps the same pixels while a compositing manager blends
// alpha (so its shadow follows the outline) and only the mostly opaque ones while none does (the
// X server would show the rest as black). A layered window with no image yet shows nothing.
void ApplyLayeredShapes(WindowObject* window) {
  if (!IsClassTopLevel(window) || window->colorKeyed || (window->exStyle & WS_EX_LAYERED) == 0) {
    return;
  }
  GtkWidget* widget = window->widget;
  if (window->layeredImage == nullptr) {
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_shape_combine_region(widget, nothing);
    gtk_widget_input_shape_combine_region(widget, nothing);
    cairo_region_destroy(nothing);
    return;
  }
  cairo_surface_t* image = window->layeredImage;
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  // ARGB32 rows are width * 4 bytes: the pixels are one run of 32-bit values.
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image));
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(image, &scaleX, &scaleY);
  auto shape = [&](std::uint32_t minAlpha) {
    cairo_region_t* region = gtk::CreateRegionFromAlpha(pixels, width, height, minAlpha);
    if (scaleX != 1 || scaleY != 1) {
      // An image drawn at a display scale: the shapes are in the window's logical pixels, and a
      // logical pixel belongs to them when any of its device pixels does.
      // Gathered first and made into a region in one call, as CreateRegionFromAlpha does.
      std::vector<cairo_rectangle_int_t> scaled;
      const int rectangles = cairo_region_num_rectangles(region);
      for (int i = 0; i < rectangles; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        const int left = static_cast<int>(r.x / scaleX);
        const int top = static_cast<int>(r.y / scaleY);
        const int right = static_cast<int>((r.x + r.width + scaleX - 1) / scaleX);
        const int bottom = static_cast<int>((r.y + r.height + scaleY - 1) / scaleY);
        scaled.push_back({left, top, right - left, bottom - top});
      }
      cairo_region_destroy(region);
      region = cairo_region_create_rectangles(scaled.data(), static_cast<int>(scaled.size()));
    }
    return region;
  };
  cairo_region_t* input = shape(1);
  gtk_widget_input_shape_combine_region(widget, input);
  cairo_region_destroy(input);
  const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(widget));
  cairo_region_t* bounding = shape(composited ? COMPOSITED_BOUNDING_ALPHA : BOUNDING_ALPHA);
  gtk_widget_shape_combine_region(widget, bounding);
  cairo_region_destroy(bounding);
}

// picom (and compton before it) draws a shadow from a window's rectangle behind a per-pixel-alpha
// window whatever its bounding shape, so the skin's notches would show a dark box; its
// per-window switch turns the shadow off and leaves the skin's own pixels and shapes as they are.
// picom reads the switch from the window that is the root's child, which is the window manager's
// frame once one has reparented the window; so the frame carries it too (a window manager that
// reparents has done so before the window maps, and this runs again at every map).
void DeclineCompositorShadow(WindowObject* window) {
  if (!IsClassTopLevel(window) || (window->exStyle & WS_EX_LAYERED) == 0) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(window->widget);
  if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow)) return;
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  ::Display* xDisplay = GDK_DISPLAY_XDISPLAY(display);
  const Atom atom = gdk_x11_get_xatom_by_name_for_display(display, "_COMPTON_SHADOW");
  // A 32-bit property is handed to Xlib as longs.
  const unsigned long noShadow = 0;
  // The frame may go away meanwhile (its window manager ending); nothing is left to ask then.
  gdk_x11_display_error_trap_push(display);
  ::Window top = GDK_WINDOW_XID(gdkWindow);
  XChangeProperty(xDisplay, top, atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&noShadow), 1);
  for (;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(xDisplay, top, &root, &parent, &children, &count)) break;
    if (children != nullptr) XFree(children);
    if (parent == 0 || parent == root) break;
    top = parent;
  }
  if (top != GDK_WINDOW_XID(gdkWindow)) {
    XChangeProperty(xDisplay, top, atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&noShadow), 1);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

// A compositing manager started or stopped: every layered window takes the shapes for the new
// state, and draws again.
void OnCompositedChanged(GdkScreen*, gpointer) {
  for (auto& [handle, entry] : Windows()) {
    WindowObject* window = AsObject(entry.get());
    if (!IsClassTopLevel(window) || window->layeredImage == nullptr) continue;
    ApplyLayeredShapes(window);
    gtk_widget_queue_draw(window->widget);
  }
}

void SetChildCovered(Window handle, bool covered) {
  AssertMainThread("SetChildCovered");
  WindowObject* child = Find(handle);
  if (child == nullptr || child->kind != core::WindowKind::NativeChild ||
      (child->coverHandler != 0) == covered) {
    return;
  }
  if (covered) {
    child->coverHandler = g_signal_connect_after(
        child->widget, "draw", G_CALLBACK(OnCoveredChildDrawn), HandleData(child->handle));
  } else {
    g_signal_handler_disconnect(child->widget, child->coverHandler);
    child->coverHandler = 0;
  }
  gtk_widget_queue_draw(child->widget);
}

}  // namespace gtk

void SetLayeredColorKey(Window handle, Color key) {
  AssertMainThread("SetLayeredColorKey");
  WindowObject* window = Find(handle);
  if (!IsClassWindow(window)) return;
  window->colorKey = key;
  if (IsClassChild(window)) {
    // Its key-coloured background is simply never painted (DefWindowProc), so what lies beneath
    // it in its top-level shows there; and having no GDK window of its own, it leaves the clicks
    // there to its top-level.
    window->colorKeyed = true;
    gtk_widget_queue_draw(window->widget);
    return;
  }
  // The key colour is the class background, which surrounds the children; keeping only the
  // children in the window's shape makes every background pixel transparent and click-through.
  window->colorKeyed = true;
  UpdateKeyShape(window);
}

bool UpdateLayeredWindow(Window handle, Point position, const Surface& surface,
                         const BlendFunction& blend) {
  AssertMainThread("UpdateLayeredWindow");
  WindowObject* window = Find(handle);
  if (!core::TakesLayeredSurface(window, surface, blend)) return false;
  window->layeredAlpha = blend.constantAlpha / 255.0;
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surface.width, surface.height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  unsigned char* target = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < surface.height; ++y) {
    std::memcpy(target + static_cast<std::ptrdiff_t>(y) * stride,
                surface.pixels.data() + static_cast<std::ptrdiff_t>(y) * surface.width,
                static_cast<std::size_t>(surface.width) * 4);
  }
  cairo_surface_mark_dirty(image);
  // Drawn into the window's logical pixels at the surface's density: one to one on a screen of
  // that display scale.
  cairo_surface_set_device_scale(image, surface.scale, surface.scale);
  if (window->layeredImage != nullptr) cairo_surface_destroy(window->layeredImage);
  window->layeredImage = image;

  GtkWidget* widget = window->widget;
  ApplyLayeredShapes(window);
  MoveWindow(handle, position.x, position.y, surface.width / surface.scale,
             surface.height / surface.scale);
  gtk_widget_queue_draw(widget);
  return true;
}

void UpdateWindow(Window handle) {
  AssertMainThread("UpdateWindow");
  if (Find(handle) != nullptr) SendMessage(handle, WM_PAINT, 0, 0);
}
}  // namespace platform
