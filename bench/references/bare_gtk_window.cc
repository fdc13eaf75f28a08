// The limit for the skin's start-up: the least a GTK 3 program does to show a shaped,
// borderless window of the skin's size. It loads bg.png, takes a 32-bit visual, cuts the
// window's shape and input shape from the image's alpha (with no compositing manager alpha is
// not blended), centres the window on the screen and paints the image. Usage:
// bench-bare-gtk-window IMAGE

#include <gtk/gtk.h>

#include <cstdio>

namespace {

gboolean Draw(GtkWidget*, cairo_t* cr, gpointer surface) {
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(surface), 0, 0);
  cairo_paint(cr);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  gdk_set_allowed_backends("x11");
  gtk_init(nullptr, nullptr);
  cairo_surface_t* surface = cairo_image_surface_create_from_png(argv[1]);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, rgba);
  gtk_widget_set_app_paintable(window, TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_size_request(window, width, height);
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  GdkRectangle monitor;
  gdk_monitor_get_geometry(primary != nullptr ? primary : gdk_display_get_monitor(display, 0),
                           &monitor);
  gtk_window_move(GTK_WINDOW(window), (monitor.width - width) >> 1, (monitor.height - height) >> 1);
  cairo_region_t* shape = gdk_cairo_region_create_from_surface(surface);
  gtk_widget_shape_combine_region(window, shape);
  gtk_widget_input_shape_combine_region(window, shape);
  cairo_region_destroy(shape);
  g_signal_connect(window, "draw", G_CALLBACK(Draw), surface);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
