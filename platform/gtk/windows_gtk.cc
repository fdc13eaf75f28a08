// Windows, messages and the main loop on GTK 3 under X11.
//
// Every window is a GtkWindow (top-level) or a widget placed in a top-level's GtkFixed (child).
// A child window of a registered class is a GtkFixed of its own inside its parent's GtkFixed, with
// no GDK window of its own: it draws into its top-level and its pointer input goes there.
// Handles are numbers looked up in a table that only the main thread touches; posting from other
// threads goes through one locked queue that an idle source drains on the main thread, so posted
// messages keep their order across all windows.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/gtk/alpha_region.h"
#include "platform/gtk/first_use_loading.h"
#include "platform/gtk/native_window.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Alpha from which a pixel belongs to the visible shape when no compositing manager blends
// alpha. Fainter edge pixels would show as dark fringes on an opaque window.
constexpr std::uint32_t BOUNDING_ALPHA = 128;
// The same while a compositing manager blends alpha: every pixel that is not fully transparent,
// so the soft edges stay for it to blend, and the window's shape stays the skin's outline for
// the compositor (the input shape, and a shadow drawn from the shape).
constexpr std::uint32_t COMPOSITED_BOUNDING_ALPHA = 1;

struct ClassInfo {
  WindowClass definition;
  GList* icons = nullptr;  // GdkPixbuf*, owned
};

struct PostedMessage {
  Window window;
  std::uint32_t message;
  WPARAM wParam;
  LPARAM lParam;
  // What a message of PostMessageWithPayload owns; lParam is its address. It goes with the last
  // copy of the message, delivered or dropped.
  std::shared_ptr<const void> payload;
};

struct WindowObject {
  Window handle = NO_WINDOW;
  ClassInfo* windowClass = nullptr;  // null for native child windows and adopted windows
  GtkWidget* widget = nullptr;       // the GtkWindow, or the child's own widget
  GtkWidget* fixed = nullptr;        // container of the window's children (none for native ones)
  Window owner = NO_WINDOW;
  Window parent = NO_WINDOW;
  std::vector<Window> owned;
  std::vector<Window> children;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  Rect rect;  // screen rectangle of a top-level; client rectangle of a child
  bool colorKeyed = false;
  Color colorKey = 0;
  // While a child is covered (SetChildCovered): its after-draw handler that paints the cover.
  gulong coverHandler = 0;
  cairo_surface_t* layeredImage = nullptr;
  double layeredAlpha = 1.0;
  bool iconic = false;
  // A move is handed to the window manager and the left button is still held (BeginWindowMoveDrag).
  bool handedMove = false;
  gint64 handedAt = 0;  // when, in g_get_monotonic_time's microseconds
  bool hiddenWithOwner = false;
  bool destroying = false;
  bool adopted = false;  // a GtkWindow made elsewhere, with no class of ours
  // The procedure of an adopted dialog window; null for every other window.
  DialogProc dialogProcedure = nullptr;
  // Messages waiting for the window's next frame on screen (PostMessageAfterFrame), and whether
  // the window has drawn itself, mapped, since they were queued.
  std::vector<PostedMessage> afterFrame;
  bool drawnForAfterFrame = false;
  bool watchingFrames = false;
};

std::thread::id g_mainThread;
std::map<std::string, std::unique_ptr<ClassInfo>> g_classes;
std::unordered_map<Window, std::unique_ptr<WindowObject>> g_windows;
Window g_nextHandle = 1;
Window g_capture = NO_WINDOW;
cairo_t* g_paintContext = nullptr;  // set while a draw signal dispatches WM_PAINT

// Handles that may receive posts; read from any thread.
std::mutex g_liveMutex;
std::unordered_set<Window> g_live;

std::mutex g_queueMutex;
std::deque<PostedMessage> g_queue;
bool g_drainScheduled = false;

bool g_quitReceived = false;
int g_exitCode = 0;
bool g_loopRunning = false;
const KeyMessageFilter* g_keyFilter = nullptr;  // set while RunMessageLoop runs

void AssertMainThread(const char* operation) {
  if (std::this_thread::get_id() != g_mainThread) {
    std::fprintf(stderr, "velk-launcher: %s called off the main thread\n", operation);
    std::abort();
  }
}

WindowObject* Find(Window window) {
  auto it = g_windows.find(window);
  return it == g_windows.end() ? nullptr : it->second.get();
}

// A top-level window of a registered class, as opposed to a child window of one, a native child
// window or an adopted GtkWindow.
bool IsClassTopLevel(const WindowObject* window) {
  return window != nullptr && window->windowClass != nullptr && window->parent == NO_WINDOW;
}

bool IsClassChild(const WindowObject* window) {
  return window != nullptr && window->windowClass != nullptr && window->parent != NO_WINDOW;
}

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

gpointer HandleData(Window window) {
  return reinterpret_cast<gpointer>(window);
}
Window HandleFrom(gpointer data) {
  return reinterpret_cast<Window>(data);
}

bool HasWindowManager(GtkWidget* widget) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  return GDK_IS_X11_SCREEN(screen) &&
         gdk_x11_screen_supports_net_wm_hint(screen,
                                             gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN"));
}

GdkSeat* DefaultSeat() {
  return gdk_display_get_default_seat(gdk_display_get_default());
}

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

// Turns the event's position into the window's client coordinates. The client area of a window
// whose class has a menu starts MENU_BAR_HEIGHT below the window's top edge.
LPARAM ClientPointParam(WindowObject* window, GdkWindow* eventWindow, double x, double y) {
  int eventX = 0, eventY = 0, topX = 0, topY = 0;
  gdk_window_get_origin(eventWindow, &eventX, &eventY);
  gdk_window_get_origin(gtk_widget_get_window(window->widget), &topX, &topY);
  const int clientTop = window->windowClass->definition.hasMenu ? MENU_BAR_HEIGHT : 0;
  const int clientX = static_cast<int>(x) + eventX - topX;
  const int clientY = static_cast<int>(y) + eventY - topY - clientTop;
  return MakePointParam(clientX, clientY);
}

GdkCursor* NewCursor(GtkWidget* widget, Cursor cursor) {
  return gdk_cursor_new_from_name(gtk_widget_get_display(widget),
                                  cursor == Cursor::Hand ? "pointer" : "default");
}

void ApplyCursor(WindowObject* window) {
  // A child window of a class has no GDK window of its own: the cursor is its top-level's.
  if (!IsClassTopLevel(window)) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(window->widget);
  if (gdkWindow == nullptr) return;
  GdkCursor* cursor = NewCursor(window->widget, window->windowClass->definition.cursor);
  gdk_window_set_cursor(gdkWindow, cursor);
  g_clear_object(&cursor);
}

// Signal handlers of top-level windows. Each looks its window up by handle, because a signal may
// arrive while the window is being torn down.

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

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr || event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS)
    return FALSE;
  // A press on the window's own pixels, which no child took, gives the window itself the
  // keyboard focus, as a press on the skin did when the browser lay in a window of its own.
  gtk_window_set_focus(GTK_WINDOW(widget), nullptr);
  SendMessage(window->handle, WM_LBUTTONDOWN, 0,
              ClientPointParam(window, event->window, event->x, event->y));
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  // The release reached the window after all: the move's watch has nothing left to do.
  window->handedMove = false;
  SendMessage(window->handle, WM_LBUTTONUP, 0,
              ClientPointParam(window, event->window, event->x, event->y));
  return TRUE;
}

// How long after a move is handed over the window may still see the pointer move with the button
// held (events already on their way) before the window manager is taken to have refused it.
constexpr gint64 HAND_OVER_GRACE_US = 250000;

void SetCaptureOf(WindowObject* window);

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return FALSE;
  // A window manager that took the move holds the pointer: the window sees no moves. One that
  // did not leaves the move with the window, which takes its capture back.
  if (window->handedMove && (event->state & GDK_BUTTON1_MASK) != 0 &&
      g_get_monotonic_time() - window->handedAt > HAND_OVER_GRACE_US) {
    window->handedMove = false;
    SetCaptureOf(window);
  }
  SendMessage(window->handle, WM_MOUSEMOVE, 0,
              ClientPointParam(window, event->window, event->x, event->y));
  return FALSE;
}

bool IsKeyMessage(std::uint32_t message) {
  return message == WM_CHAR || message == WM_SYSCHAR;
}

// The loop's key step: the filter may consume the message; otherwise it is dispatched. Returns
// true when the filter consumed it.
bool DeliverKeyMessage(const Message& message) {
  if (g_keyFilter != nullptr && *g_keyFilter && (*g_keyFilter)(message)) return true;
  SendMessage(message.window, message.message, message.wParam, message.lParam);
  return false;
}

// A key is addressed to the child window that holds the keyboard focus (the browser, say), or to
// the top-level window itself when no child does.
Window KeyTarget(WindowObject* window) {
  for (GtkWidget* widget = gtk_window_get_focus(GTK_WINDOW(window->widget));
       widget != nullptr && widget != window->widget; widget = gtk_widget_get_parent(widget)) {
    const Window child = gtk::FindChildWindow(widget);
    if (child != NO_WINDOW) return child;
  }
  return window->handle;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return FALSE;
  // This handler runs before the window hands the key to its focus widget, so a consumed key
  // never reaches the browser.
  const gunichar character = gdk_keyval_to_unicode(event->keyval);
  if (character == 0) return FALSE;
  const std::uint32_t message = (event->state & GDK_MOD1_MASK) != 0 ? WM_SYSCHAR : WM_CHAR;
  return DeliverKeyMessage(Message{KeyTarget(window), message, character, 0}) ? TRUE : FALSE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  if (Find(HandleFrom(data)) != nullptr) SendMessage(HandleFrom(data), WM_SETFOCUS, 0, 0);
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // The window's procedure decides; default processing destroys the window.
  if (Find(HandleFrom(data)) != nullptr) SendMessage(HandleFrom(data), WM_CLOSE, 0, 0);
  return TRUE;
}

void RestoreOwnedWindows(WindowObject* window) {
  window->iconic = false;
  for (Window ownedHandle : window->owned) {
    WindowObject* owned = Find(ownedHandle);
    if (owned != nullptr && owned->hiddenWithOwner) {
      owned->hiddenWithOwner = false;
      gtk_widget_show(owned->widget);
    }
  }
}

void HideOwnedWindows(WindowObject* window) {
  window->iconic = true;
  for (Window ownedHandle : window->owned) {
    WindowObject* owned = Find(ownedHandle);
    if (owned != nullptr && gtk_widget_get_visible(owned->widget)) {
      owned->hiddenWithOwner = true;
      gtk_widget_hide(owned->widget);
    }
  }
}

// Owned windows stay above their owner. A window manager keeps transient windows there; with
// none, the stacking is the order of mapping, so they are raised after their owner shows.
void RaiseOwnedWindows(WindowObject* window) {
  for (Window ownedHandle : window->owned) {
    WindowObject* owned = Find(ownedHandle);
    if (owned == nullptr || !gtk_widget_get_visible(owned->widget)) continue;
    if (GdkWindow* gdkWindow = gtk_widget_get_window(owned->widget)) gdk_window_raise(gdkWindow);
  }
}

// The window manager moved the window (a move handed to it, say): its rectangle follows.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  if (!IsClassTopLevel(window) || gdkWindow == nullptr || !HasWindowManager(widget)) return FALSE;
  int x = 0, y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  window->rect = Rect{x, y, x + window->rect.Width(), y + window->rect.Height()};
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return FALSE;
  // Messages waiting for a frame need one drawn after the X server mapped the window.
  if ((event->changed_mask & GDK_WINDOW_STATE_WITHDRAWN) != 0 &&
      (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN) == 0 && !window->afterFrame.empty()) {
    gtk_widget_queue_draw(window->widget);
  }
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
  if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
    HideOwnedWindows(window);
  } else {
    RestoreOwnedWindows(window);
  }
  return FALSE;
}

void WatchFrames(WindowObject* window);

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

// A compositing manager started or stopped: every layered window takes the shapes for the new
// state, and draws again.
void OnCompositedChanged(GdkScreen*, gpointer) {
  for (auto& [handle, window] : g_windows) {
    if (!IsClassTopLevel(window.get()) || window->layeredImage == nullptr) continue;
    ApplyLayeredShapes(window.get());
    gtk_widget_queue_draw(window->widget);
  }
}

// Without a window manager nobody gives a newly shown window the keyboard focus, and the keys
// would go to whatever lies under the pointer; a top-level window with a taskbar entry takes it
// itself, as a window manager would give it.
gboolean OnMapEvent(GtkWidget* widget, GdkEvent*, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr || (window->exStyle & WS_EX_TOOLWINDOW) != 0 || HasWindowManager(widget)) {
    return FALSE;
  }
  if (GdkWindow* gdkWindow = gtk_widget_get_window(widget)) {
    gdk_window_focus(gdkWindow, GDK_CURRENT_TIME);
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

void OnRealize(GtkWidget*, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr) return;
  ApplyCursor(window);
  if (!window->afterFrame.empty()) WatchFrames(window);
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

void OnChildDestroyed(GtkWidget*, gpointer data) {
  // The widget of a child or adopted window went away on its own (its maker destroyed it):
  // forget the handle.
  WindowObject* child = Find(HandleFrom(data));
  if (child == nullptr || child->destroying) return;
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(child->handle);
  }
  WindowObject* parent = Find(child->parent);
  if (parent != nullptr) std::erase(parent->children, child->handle);
  if (WindowObject* owner = Find(child->owner)) std::erase(owner->owned, child->handle);
  g_windows.erase(child->handle);
  UpdateKeyShape(parent);
}

Window Register(std::unique_ptr<WindowObject> window) {
  const Window handle = window->handle;
  g_windows.emplace(handle, std::move(window));
  std::lock_guard<std::mutex> lock(g_liveMutex);
  g_live.insert(handle);
  return handle;
}

void Forget(Window handle) {
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(handle);
  }
  g_windows.erase(handle);
}

gboolean DrainPostedMessages(gpointer) {
  // Deliver only what was queued when this round began, so a procedure that keeps posting cannot
  // starve input and drawing.
  std::size_t budget;
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    budget = g_queue.size();
  }
  while (budget-- > 0) {
    PostedMessage posted;
    {
      std::lock_guard<std::mutex> lock(g_queueMutex);
      if (g_queue.empty()) break;
      posted = std::move(g_queue.front());
      g_queue.pop_front();
    }
    if (posted.message == WM_QUIT && posted.window == NO_WINDOW) {
      if (!g_quitReceived) {
        g_quitReceived = true;
        g_exitCode = static_cast<int>(posted.wParam);
        if (g_loopRunning) gtk_main_quit();
      }
      std::lock_guard<std::mutex> lock(g_queueMutex);
      g_drainScheduled = false;
      return G_SOURCE_REMOVE;
    }
    if (Find(posted.window) == nullptr) continue;
    if (IsKeyMessage(posted.message)) {
      DeliverKeyMessage(Message{posted.window, posted.message, posted.wParam, posted.lParam});
    } else {
      SendMessage(posted.window, posted.message, posted.wParam, posted.lParam);
    }
  }
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (g_queue.empty()) {
    g_drainScheduled = false;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void Enqueue(PostedMessage posted) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(std::move(posted));
  if (!g_drainScheduled) {
    g_drainScheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, DrainPostedMessages, nullptr, nullptr);
  }
}

// Runs after every frame of a top-level window that the frame clock painted. Once a frame has
// drawn the mapped window, the drawing is pushed to the X server before the waiting messages are
// queued, so whatever they start finds the frame already on its way to the screen.
void OnAfterPaint(GdkFrameClock*, gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  if (window == nullptr || window->afterFrame.empty() || !window->drawnForAfterFrame) return;
  gdk_display_flush(gtk_widget_get_display(window->widget));
  std::vector<PostedMessage> messages;
  messages.swap(window->afterFrame);
  window->drawnForAfterFrame = false;
  for (const PostedMessage& posted : messages) Enqueue(posted);
}

// The frame clock exists once the window is realized; the watch stays for the window's life,
// and costs one lookup per frame while nothing waits.
void WatchFrames(WindowObject* window) {
  if (window->watchingFrames) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(window->widget);
  if (gdkWindow == nullptr) return;
  g_signal_connect(gdk_window_get_frame_clock(gdkWindow), "after-paint", G_CALLBACK(OnAfterPaint),
                   HandleData(window->handle));
  window->watchingFrames = true;
}

}  // namespace

bool InitializePlatform() {
  g_mainThread = std::this_thread::get_id();
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "velk-launcher: cannot open an X11 display (DISPLAY=%s)\n",
                 display != nullptr ? display : "");
    return false;
  }
  gtk::LoadFirstUseParts();
  g_signal_connect(gdk_screen_get_default(), "composited-changed", G_CALLBACK(OnCompositedChanged),
                   nullptr);
  return true;
}

bool RegisterWindowClass(const WindowClass& windowClass) {
  AssertMainThread("RegisterWindowClass");
  if (windowClass.name.empty() || windowClass.procedure == nullptr ||
      g_classes.count(windowClass.name) != 0) {
    return false;
  }
  auto info = std::make_unique<ClassInfo>();
  info->definition = windowClass;
  for (const auto* images : {&windowClass.smallIcon, &windowClass.largeIcon}) {
    for (const std::vector<std::uint8_t>& bytes : *images) {
      if (bytes.empty()) continue;
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
      if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        info->icons =
            g_list_append(info->icons, g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
      } else {
        gdk_pixbuf_loader_close(loader, nullptr);
        std::fprintf(stderr, "velk-launcher: icon of window class %s is not a valid image\n",
                     windowClass.name.c_str());
      }
      g_object_unref(loader);
    }
  }
  g_classes.emplace(windowClass.name, std::move(info));
  return true;
}

Window CreateTopLevelWindow(const std::string& className, const std::string& title,
                            std::uint32_t style, int x, int y, int width, int height,
                            Window owner) {
  AssertMainThread("CreateTopLevelWindow");
  auto classIt = g_classes.find(className);
  if (classIt == g_classes.end() || width < 0 || height < 0) return NO_WINDOW;

  auto window = std::make_unique<WindowObject>();
  window->handle = g_nextHandle++;
  window->windowClass = classIt->second.get();
  window->style = style;
  window->rect = Rect{x, y, x + width, y + height};

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->widget = widget;
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
    gtk_widget_set_visual(widget, rgba);
  }
  gtk_widget_set_app_paintable(widget, TRUE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(GTK_WINDOW(widget), className.c_str(), className.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_title(GTK_WINDOW(widget), title.c_str());
  gtk_window_set_decorated(GTK_WINDOW(widget), (style & WS_CAPTION) != 0);
  gtk_window_set_resizable(GTK_WINDOW(widget), FALSE);
  if (window->windowClass->icons != nullptr) {
    gtk_window_set_icon_list(GTK_WINDOW(widget), window->windowClass->icons);
  }
  if (WindowObject* ownerWindow = Find(owner)) {
    window->owner = owner;
    gtk_window_set_transient_for(GTK_WINDOW(widget), GTK_WINDOW(ownerWindow->widget));
    ownerWindow->owned.push_back(window->handle);
  }
  gtk_window_move(GTK_WINDOW(widget), x, y);

  window->fixed = gtk_fixed_new();
  gtk_widget_set_size_request(window->fixed, width, height);
  gtk_container_add(GTK_CONTAINER(widget), window->fixed);
  gtk_widget_show(window->fixed);

  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_FOCUS_CHANGE_MASK |
                                    GDK_STRUCTURE_MASK | GDK_KEY_PRESS_MASK);
  const gpointer data = HandleData(window->handle);
  g_signal_connect(widget, "draw", G_CALLBACK(OnDraw), data);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(OnButtonPress), data);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(OnButtonRelease), data);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnMotion), data);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(OnKeyPress), data);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(OnFocusIn), data);
  g_signal_connect(widget, "delete-event", G_CALLBACK(OnDelete), data);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(OnWindowState), data);
  g_signal_connect(widget, "realize", G_CALLBACK(OnRealize), data);
  g_signal_connect(widget, "map-event", G_CALLBACK(OnMapEvent), data);
  g_signal_connect(widget, "configure-event", G_CALLBACK(OnConfigure), data);

  const Window handle = Register(std::move(window));
  if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return NO_WINDOW;
  }
  return handle;
}

Window CreateChildWindow(const std::string& className, const std::string& title,
                         std::uint32_t style, int x, int y, int width, int height,
                         Window parentHandle) {
  AssertMainThread("CreateChildWindow");
  auto classIt = g_classes.find(className);
  WindowObject* parent = Find(parentHandle);
  if (classIt == g_classes.end() || parent == nullptr || parent->windowClass == nullptr ||
      parent->fixed == nullptr || width < 0 || height < 0) {
    return NO_WINDOW;
  }
  auto window = std::make_unique<WindowObject>();
  window->handle = g_nextHandle++;
  window->windowClass = classIt->second.get();
  window->style = style;
  window->parent = parentHandle;
  window->rect = Rect{x, y, x + width, y + height};
  // The title names the window to the launcher only: a child has no caption on the desktop.
  static_cast<void>(title);

  GtkWidget* fixed = gtk_fixed_new();
  window->widget = fixed;
  window->fixed = fixed;
  gtk_widget_set_size_request(fixed, width, height);
  gtk_fixed_put(GTK_FIXED(parent->fixed), fixed, x, y);
  gtk_widget_set_visible(fixed, (style & WS_VISIBLE) != 0);
  g_signal_connect(fixed, "draw", G_CALLBACK(OnChildDraw), HandleData(window->handle));
  parent->children.push_back(window->handle);

  const Window handle = Register(std::move(window));
  if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return NO_WINDOW;
  }
  return handle;
}

Window GetParent(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->parent : NO_WINDOW;
}

void DestroyWindow(Window handle) {
  AssertMainThread("DestroyWindow");
  WindowObject* window = Find(handle);
  if (window == nullptr || window->destroying) return;
  window->destroying = true;

  const std::vector<Window> owned = window->owned;
  for (Window ownedHandle : owned) DestroyWindow(ownedHandle);

  window = Find(handle);
  if (window->windowClass != nullptr) SendMessage(handle, WM_DESTROY, 0, 0);

  window = Find(handle);
  if (g_capture == handle) ReleaseCapture();
  // Child windows of a class go after their parent has had its WM_DESTROY, as is customary;
  // native ones go with the parent's widget.
  const std::vector<Window> children = window->children;
  for (Window childHandle : children) {
    WindowObject* child = Find(childHandle);
    if (IsClassChild(child)) {
      DestroyWindow(childHandle);
      continue;
    }
    if (child != nullptr) child->destroying = true;
    Forget(childHandle);
  }
  window = Find(handle);
  if (WindowObject* ownerWindow = Find(window->owner)) std::erase(ownerWindow->owned, handle);
  WindowObject* parent = Find(window->parent);
  if (parent != nullptr) std::erase(parent->children, handle);
  if (window->layeredImage != nullptr) cairo_surface_destroy(window->layeredImage);
  GtkWidget* widget = window->widget;
  Forget(handle);
  gtk_widget_destroy(widget);
  UpdateKeyShape(parent);
}

bool IsWindow(Window window) {
  AssertMainThread("IsWindow");
  return Find(window) != nullptr;
}

std::uint32_t GetWindowStyle(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->style : 0;
}

void SetWindowStyle(Window handle, std::uint32_t style) {
  AssertMainThread("SetWindowStyle");
  WindowObject* window = Find(handle);
  if (window == nullptr) return;
  window->style = style;
  if (IsClassTopLevel(window)) {
    gtk_window_set_decorated(GTK_WINDOW(window->widget), (style & WS_CAPTION) != 0);
  }
}

std::uint32_t GetWindowExStyle(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->exStyle : 0;
}

void SetWindowExStyle(Window handle, std::uint32_t exStyle) {
  AssertMainThread("SetWindowExStyle");
  WindowObject* window = Find(handle);
  if (window == nullptr || window->windowClass == nullptr) return;
  const bool becomesLayered =
      (exStyle & WS_EX_LAYERED) != 0 && (window->exStyle & WS_EX_LAYERED) == 0;
  window->exStyle = exStyle;
  // A child window is never in the taskbar or the pager: it is not a window of the desktop's.
  if (!IsClassTopLevel(window)) return;
  const gboolean tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window->widget), tool);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window->widget), tool);
  // A layered window shows nothing until its first image is pushed.
  if (becomesLayered && window->layeredImage == nullptr) ApplyLayeredShapes(window);
}

void SetLayeredColorKey(Window handle, Color key) {
  AssertMainThread("SetLayeredColorKey");
  WindowObject* window = Find(handle);
  if (window == nullptr || window->windowClass == nullptr) return;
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
  if (!IsClassTopLevel(window) || surface.width <= 0 || surface.height <= 0 || surface.scale < 1 ||
      (window->exStyle & WS_EX_LAYERED) == 0 || blend.operation != AC_SRC_OVER ||
      blend.alphaFormat != AC_SRC_ALPHA) {
    return false;
  }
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

void ShowWindow(Window handle, ShowCommand command) {
  AssertMainThread("ShowWindow");
  WindowObject* window = Find(handle);
  if (window == nullptr) return;
  GtkWidget* widget = window->widget;
  if (window->windowClass == nullptr) {
    gtk_widget_set_visible(widget,
                           command != ShowCommand::Hide && command != ShowCommand::Minimize);
    UpdateKeyShape(Find(window->parent));
    return;
  }
  if (IsClassChild(window)) {
    const bool visible = command != ShowCommand::Hide && command != ShowCommand::Minimize;
    gtk_widget_set_visible(widget, visible);
    // The keyboard focus of a top-level window that has none yet goes to the child's first
    // focusable descendant, the browser say, as it would when the top-level itself first shows.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (visible && GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == nullptr) {
      gtk_widget_child_focus(widget, GTK_DIR_TAB_FORWARD);
    }
    return;
  }
  switch (command) {
    case ShowCommand::Hide:
      gtk_widget_hide(widget);
      break;
    case ShowCommand::Show:
    case ShowCommand::ShowNormal:
      if (window->iconic) {
        gtk_window_deiconify(GTK_WINDOW(widget));
        RestoreOwnedWindows(window);
      }
      gtk_widget_show(widget);
      RaiseOwnedWindows(window);
      break;
    case ShowCommand::ShowMaximized:
      gtk_window_maximize(GTK_WINDOW(widget));
      gtk_widget_show(widget);
      break;
    case ShowCommand::Minimize:
      // With no window manager nobody iconifies, so the window hides itself instead; its owned
      // windows hide with it either way.
      HideOwnedWindows(window);
      if (HasWindowManager(widget)) {
        gtk_window_iconify(GTK_WINDOW(widget));
      } else {
        gtk_widget_hide(widget);
      }
      break;
  }
}

bool IsWindowVisible(Window handle) {
  WindowObject* window = Find(handle);
  if (window == nullptr || !gtk_widget_get_visible(window->widget)) return false;
  return window->parent == NO_WINDOW || IsWindowVisible(window->parent);
}

bool IsIconic(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr && window->iconic;
}

void UpdateWindow(Window handle) {
  AssertMainThread("UpdateWindow");
  if (Find(handle) != nullptr) SendMessage(handle, WM_PAINT, 0, 0);
}

Rect GetWindowRect(Window handle) {
  WindowObject* window = Find(handle);
  if (window == nullptr) return Rect{};
  if (window->adopted) {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(window->widget), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window->widget), &width, &height);
    return Rect{x, y, x + width, y + height};
  }
  if (IsClassTopLevel(window)) return window->rect;
  // A child's rectangle is kept in its parent's client coordinates.
  const Rect parent = GetWindowRect(window->parent);
  return Rect{parent.left + window->rect.left, parent.top + window->rect.top,
              parent.left + window->rect.right, parent.top + window->rect.bottom};
}

void MoveWindow(Window handle, int x, int y, int width, int height) {
  AssertMainThread("MoveWindow");
  WindowObject* window = Find(handle);
  if (window == nullptr || width < 0 || height < 0) return;
  window->rect = Rect{x, y, x + width, y + height};
  if (IsClassTopLevel(window)) {
    gtk_window_move(GTK_WINDOW(window->widget), x, y);
    gtk_widget_set_size_request(window->fixed, width, height);
    gtk_window_resize(GTK_WINDOW(window->widget), width > 0 ? width : 1, height > 0 ? height : 1);
    return;
  }
  if (window->adopted) {
    gtk_window_move(GTK_WINDOW(window->widget), x, y);
    gtk_window_resize(GTK_WINDOW(window->widget), width > 0 ? width : 1, height > 0 ? height : 1);
    return;
  }
  WindowObject* parent = Find(window->parent);
  gtk_fixed_move(GTK_FIXED(parent->fixed), window->widget, x, y);
  gtk_widget_set_size_request(window->widget, width, height);
  UpdateKeyShape(parent);
}

void SetClassCursor(Window handle, Cursor cursor) {
  AssertMainThread("SetClassCursor");
  WindowObject* window = Find(handle);
  if (window == nullptr || window->windowClass == nullptr) return;
  if (window->windowClass->definition.cursor == cursor) return;
  window->windowClass->definition.cursor = cursor;
  for (auto& [otherHandle, other] : g_windows) {
    if (other->windowClass == window->windowClass) ApplyCursor(other.get());
  }
}

namespace {

// Watches the left button during a move handed to the window manager, which holds the pointer
// meanwhile: once the button is up, the window gets the release it would have had.
gboolean WatchHandedMove(gpointer data) {
  WindowObject* window = Find(HandleFrom(data));
  GdkWindow* gdkWindow = window != nullptr ? gtk_widget_get_window(window->widget) : nullptr;
  if (gdkWindow == nullptr || !window->handedMove) return G_SOURCE_REMOVE;
  GdkDevice* pointer = gdk_seat_get_pointer(DefaultSeat());
  GdkModifierType mask{};
  double x = 0, y = 0;
  gdk_window_get_device_position_double(gdkWindow, pointer, &x, &y, &mask);
  if ((mask & GDK_BUTTON1_MASK) != 0) return G_SOURCE_CONTINUE;
  window->handedMove = false;
  OnConfigure(window->widget, nullptr, data);
  SendMessage(window->handle, WM_LBUTTONUP, 0, ClientPointParam(window, gdkWindow, x, y));
  return G_SOURCE_REMOVE;
}

}  // namespace

bool BeginWindowMoveDrag(Window handle, Point pressedAt) {
  AssertMainThread("BeginWindowMoveDrag");
  WindowObject* window = Find(handle);
  if (!IsClassTopLevel(window) || gtk_widget_get_window(window->widget) == nullptr) return false;
  GdkScreen* screen = gtk_widget_get_screen(window->widget);
  if (!HasWindowManager(window->widget) ||
      !gdk_x11_screen_supports_net_wm_hint(screen,
                                           gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"))) {
    return false;
  }
  // The window manager takes the pointer; a capture of ours would keep it from it.
  if (g_capture != NO_WINDOW) ReleaseCapture();
  gtk_window_begin_move_drag(GTK_WINDOW(window->widget), GDK_BUTTON_PRIMARY, pressedAt.x,
                             pressedAt.y, gtk_get_current_event_time());
  window->handedMove = true;
  window->handedAt = g_get_monotonic_time();
  g_timeout_add(20, WatchHandedMove, HandleData(handle));
  return true;
}

bool IsWindowMoveDragHanded(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr && window->handedMove;
}

void SetCapture(Window handle) {
  AssertMainThread("SetCapture");
  WindowObject* window = Find(handle);
  if (!IsClassTopLevel(window)) return;
  SetCaptureOf(window);
}

namespace {

void SetCaptureOf(WindowObject* window) {
  const Window handle = window->handle;
  GdkWindow* gdkWindow = gtk_widget_get_window(window->widget);
  if (gdkWindow == nullptr) return;
  if (g_capture != NO_WINDOW) ReleaseCapture();
  if (gdk_seat_grab(DefaultSeat(), gdkWindow, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                    nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS) {
    g_capture = handle;
  }
}

}  // namespace

void ReleaseCapture() {
  AssertMainThread("ReleaseCapture");
  if (g_capture == NO_WINDOW) return;
  g_capture = NO_WINDOW;
  gdk_seat_ungrab(DefaultSeat());
}

Window GetCapture() {
  return g_capture;
}

Point GetCursorPos() {
  AssertMainThread("GetCursorPos");
  Point point;
  gdk_device_get_position(gdk_seat_get_pointer(DefaultSeat()), nullptr, &point.x, &point.y);
  return point;
}

Point GetPrimaryScreenSize() {
  AssertMainThread("GetPrimaryScreenSize");
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return Point{};
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  return Point{geometry.width, geometry.height};
}

int GetDisplayScale() {
  AssertMainThread("GetDisplayScale");
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return scale > 0 ? scale : 1;
}

LRESULT SendMessage(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  AssertMainThread("SendMessage");
  WindowObject* window = Find(handle);
  if (window == nullptr) return 0;
  if (window->dialogProcedure != nullptr) {
    return window->dialogProcedure(handle, message, wParam, lParam);
  }
  if (window->windowClass != nullptr) {
    return window->windowClass->definition.procedure(handle, message, wParam, lParam);
  }
  return DefWindowProc(handle, message, wParam, lParam);
}

bool PostMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    if (g_live.count(window) == 0) return false;
  }
  Enqueue(PostedMessage{window, message, wParam, lParam, nullptr});
  return true;
}

bool PostMessageWithPayload(Window window, std::uint32_t message, WPARAM wParam,
                            std::shared_ptr<const void> payload) {
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    if (g_live.count(window) == 0) return false;
  }
  const LPARAM lParam = reinterpret_cast<LPARAM>(payload.get());
  Enqueue(PostedMessage{window, message, wParam, lParam, std::move(payload)});
  return true;
}

bool PostMessageAfterFrame(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  AssertMainThread("PostMessageAfterFrame");
  WindowObject* window = Find(handle);
  if (!IsClassTopLevel(window)) return false;
  window->afterFrame.push_back(PostedMessage{handle, message, wParam, lParam, nullptr});
  window->drawnForAfterFrame = false;
  WatchFrames(window);
  // A frame that draws the window is asked for, so the message never waits on an idle screen.
  gtk_widget_queue_draw(window->widget);
  return true;
}

void PostQuitMessage(int exitCode) {
  Enqueue(PostedMessage{NO_WINDOW, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nullptr});
}

int RunMessageLoop(const KeyMessageFilter& keyFilter) {
  AssertMainThread("RunMessageLoop");
  if (!g_quitReceived) {
    g_keyFilter = &keyFilter;
    g_loopRunning = true;
    gtk_main();
    g_loopRunning = false;
    g_keyFilter = nullptr;
  }
  return g_exitCode;
}

LRESULT DefWindowProc(Window handle, std::uint32_t message, WPARAM wParam, LPARAM) {
  AssertMainThread("DefWindowProc");
  WindowObject* window = Find(handle);
  if (window == nullptr) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved, as is customary.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        ShowWindow(handle, ShowCommand::Minimize);
      } else if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(handle, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_PAINT:
      if (g_paintContext != nullptr && window->windowClass != nullptr &&
          window->windowClass->definition.hasBackground &&
          !(IsClassChild(window) && window->colorKeyed &&
            window->windowClass->definition.background == window->colorKey)) {
        // A colour-keyed child's key-coloured background would be transparent: it is not drawn.
        const Color color = window->windowClass->definition.background;
        cairo_save(g_paintContext);
        cairo_set_operator(g_paintContext, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(g_paintContext, ((color >> 16) & 0xFF) / 255.0,
                             ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
        cairo_paint(g_paintContext);
        cairo_restore(g_paintContext);
      }
      return 0;
    case WM_SETFOCUS:
      if (window->adopted) {
        gtk_window_present(GTK_WINDOW(window->widget));
      } else if (window->windowClass == nullptr) {
        gtk_widget_grab_focus(window->widget);
      }
      return 0;
    default:
      return 0;
  }
}

namespace gtk {

Window CreateChildWindow(Window parentHandle, GtkWidget* widget, int x, int y, int width,
                         int height, bool visible) {
  AssertMainThread("CreateChildWindow");
  WindowObject* parent = Find(parentHandle);
  if (parent == nullptr || parent->windowClass == nullptr || widget == nullptr) return NO_WINDOW;
  auto child = std::make_unique<WindowObject>();
  child->handle = g_nextHandle++;
  child->widget = widget;
  child->parent = parentHandle;
  child->style = WS_CHILD | (visible ? WS_VISIBLE : 0);
  child->rect = Rect{x, y, x + width, y + height};
  gtk_widget_set_size_request(widget, width, height);
  gtk_fixed_put(GTK_FIXED(parent->fixed), widget, x, y);
  gtk_widget_set_visible(widget, visible);
  g_signal_connect(widget, "destroy", G_CALLBACK(OnChildDestroyed), HandleData(child->handle));
  parent->children.push_back(child->handle);
  const Window handle = Register(std::move(child));
  UpdateKeyShape(parent);
  return handle;
}

void SetChildCovered(Window handle, bool covered) {
  AssertMainThread("SetChildCovered");
  WindowObject* child = Find(handle);
  if (child == nullptr || child->windowClass != nullptr || child->parent == NO_WINDOW ||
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

Window AdoptTopLevelWindow(GtkWidget* gtkWindow) {
  AssertMainThread("AdoptTopLevelWindow");
  if (!GTK_IS_WINDOW(gtkWindow)) return NO_WINDOW;
  auto window = std::make_unique<WindowObject>();
  window->handle = g_nextHandle++;
  window->widget = gtkWindow;
  window->adopted = true;
  g_signal_connect(gtkWindow, "destroy", G_CALLBACK(OnChildDestroyed), HandleData(window->handle));
  return Register(std::move(window));
}

Window AdoptDialogWindow(GtkWidget* gtkWindow, Window owner, DialogProc procedure) {
  const Window handle = AdoptTopLevelWindow(gtkWindow);
  WindowObject* dialog = Find(handle);
  if (dialog == nullptr) return NO_WINDOW;
  dialog->dialogProcedure = procedure;
  if (WindowObject* ownerWindow = Find(owner)) {
    dialog->owner = owner;
    ownerWindow->owned.push_back(handle);
  }
  return handle;
}

bool QuitMessageArrived() {
  return g_quitReceived;
}

GtkWidget* GetNativeWidget(Window window) {
  WindowObject* object = Find(window);
  return object != nullptr ? object->widget : nullptr;
}

Window FindChildWindow(GtkWidget* widget) {
  for (auto& [handle, window] : g_windows) {
    if (window->windowClass == nullptr && window->widget == widget) return handle;
  }
  return NO_WINDOW;
}

}  // namespace gtk
}  // namespace platform
