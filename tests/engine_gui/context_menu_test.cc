// The context menu: a real right click on the page asks OnBeforeMenu, and WebKit's menu shows
// only when the handler leaves it to the engine.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/engine_gui/test_support.h"
#include "tests/support/scripted_server.h"

// Xlib's macros (None, Bool) clash with names in GoogleTest, so Xlib comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace engine_gui {
namespace {

void RightClick(int x, int y) {
  Display* display = gdk_x11_get_default_xdisplay();
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 3, True, CurrentTime);
  XTestFakeButtonEvent(display, 3, False, 20);
  XFlush(display);
}

void PressEscape() {
  Display* display = gdk_x11_get_default_xdisplay();
  const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
  XTestFakeKeyEvent(display, escape, True, CurrentTime);
  XTestFakeKeyEvent(display, escape, False, 20);
  XFlush(display);
}

// True while a menu window of this process is on screen.
bool MenuShown() {
  g_autoptr(GList) windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (gtk_window_get_window_type(GTK_WINDOW(window)) == GTK_WINDOW_POPUP &&
        GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(window))) && gtk_widget_get_mapped(window)) {
      return true;
    }
  }
  return false;
}

TEST(ContextMenuTest, RightClickAsksTheHandlerWhichMaySuppressTheMenu) {
  test_support::ScriptedServer server;
  server.Serve("/menu", {200,
                         "text/html",
                         "<html><body style='margin:0'><a href='/linked' style='display:block;"
                         "width:400px;height:300px'>link</a></body></html>",
                         {}});
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> client = new TestClient();
  ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), server.Url("/menu")));
  ASSERT_TRUE(WaitForLoads(client.get()));
  PumpFor(300);

  struct Case {
    bool suppress;
    bool menuShown;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.suppress);
    client->answers.suppressMenu = c.suppress;
    const std::size_t before = client->menus.size();
    RightClick(20 + 100, 20 + 60);
    ASSERT_TRUE(PumpUntil([&] { return client->menus.size() == before + 1; }));
    const CefMenuInfo& info = client->menus.back();
    EXPECT_EQ(info.link_url.ToString(), server.Url("/linked"));
    EXPECT_NEAR(info.x, 100, 2);
    EXPECT_NEAR(info.y, 60, 2);
    if (c.menuShown) {
      EXPECT_TRUE(PumpUntil([] { return MenuShown(); }, 5000));
      PressEscape();
      EXPECT_TRUE(PumpUntil([] { return !MenuShown(); }, 5000));
    } else {
      PumpFor(500);
      EXPECT_FALSE(MenuShown());
    }
  }
}

}  // namespace
}  // namespace engine_gui
