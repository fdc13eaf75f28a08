// GoogleTest comes first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "tests/gui/x11_probe.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <thread>

namespace gui {
namespace {

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

}  // namespace

X11Probe::X11Probe() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) ADD_FAILURE() << "cannot open display " << std::getenv("DISPLAY");
}

X11Probe::~X11Probe() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// Only direct children of the root are examined. XQueryTree lists them from bottom to top, so the
// first match is the lowest in the stack.
std::vector<::Window> X11Probe::FindWindowsByClass(const std::string& windowClass) {
  std::vector<::Window> found;
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
    return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    if (GetClassName(children[i]) == windowClass) found.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Polls FindWindowsByClass and returns its first match, the lowest one when several exist. The
// deadline is checked before each look, so a zero timeout gives up without looking.
std::optional<::Window> X11Probe::WaitForWindow(const std::string& windowClass,
                                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto windows = FindWindowsByClass(windowClass);
    if (!windows.empty()) return windows.front();
    Pause();
  }
  return std::nullopt;
}

bool X11Probe::WaitForNoWindow(const std::string& windowClass, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (FindWindowsByClass(windowClass).empty()) return true;
    Pause();
  }
  return false;
}

Geometry X11Probe::GetGeometry(::Window window) {
  XWindowAttributes attributes;
  Geometry geometry;
  if (!XGetWindowAttributes(display_, window, &attributes)) return geometry;
  ::Window child = 0;
  // The attributes give a position relative to the parent window, so the window's own origin (0,
  // 0) is translated to root coordinates instead. These are the coordinates that Click and PixelAt
  // take.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &geometry.x,
                        &geometry.y, &child);
  geometry.width = attributes.width;
  geometry.height = attributes.height;
  return geometry;
}

std::string X11Probe::GetTitle(::Window window) {
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read. A missing
  // property, or one that is not of type UTF8_STRING, leaves the title empty.
  if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  return title;
}

std::string X11Probe::GetClassName(::Window window) {
  XClassHint hint{nullptr, nullptr};
  std::string name;
  // Xlib allocates both strings of the hint, so both are freed although only the class is copied.
  if (XGetClassHint(display_, window, &hint)) {
    if (hint.res_class != nullptr) name = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return name;
}

std::string X11Probe::GetInstanceName(::Window window) {
  XClassHint hint{nullptr, nullptr};
  std::string name;
  if (XGetClassHint(display_, window, &hint)) {
    if (hint.res_name != nullptr) name = hint.res_name;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  return name;
}

std::optional<long> X11Probe::GetMotifDecorations(::Window window) {
  Atom hints = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> decorations;
  if (XGetWindowProperty(display_, window, hints, 0, 5, False, AnyPropertyType, &type, &format,
                         &items, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands out format 32 properties as an array of C long, even where long has 64 bits.
    const long* fields = reinterpret_cast<const long*>(data);
    constexpr long MWM_HINTS_DECORATIONS = 1L << 1;
    // The flags in field 0 say whether field 2 holds a decorations value, and three items must be
    // there to read it. Flags 2 with decorations 0 returns 0, an explicit request for none, while
    // flags 1 returns nothing.
    if (items >= 3 && (fields[0] & MWM_HINTS_DECORATIONS)) decorations = fields[2];
    XFree(data);
  }
  return decorations;
}

bool X11Probe::HasNetWmState(::Window window, const char* state) {
  Atom property = XInternAtom(display_, "_NET_WM_STATE", False);
  Atom wanted = XInternAtom(display_, state, False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, window, property, 0, 64, False, XA_ATOM, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    // The property is a list of atoms, as a window can have several states at once, so the wanted
    // one may stand at any position.
    for (unsigned long i = 0; i < items; ++i) found = found || atoms[i] == wanted;
    XFree(data);
  }
  return found;
}

// Reads a 1 by 1 image from the root window, which includes the windows visible over it. A failed
// read returns 0, 0, 0, the same as a black pixel.
Rgb X11Probe::PixelAt(int x, int y) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  Rgb rgb;
  if (image == nullptr) return rgb;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. For
  // example, 0x3366CC gives 51, 102 and 204.
  rgb.red = static_cast<int>((pixel & image->red_mask) >> 16);
  rgb.green = static_cast<int>((pixel & image->green_mask) >> 8);
  rgb.blue = static_cast<int>(pixel & image->blue_mask);
  // Frees the pixel data along with the image structure.
  XDestroyImage(image);
  return rgb;
}

void X11Probe::SaveScreenshot(const std::string& path) {
  const std::string command = "import -window root '" + path + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "screenshot failed: " << path;
}

void X11Probe::MovePointer(int x, int y) {
  // Screen -1 means the screen the pointer is on. XSync then waits until the server has processed
  // the request, so a following call finds the pointer already moved.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

// The pauses give the client under the pointer time to handle the motion before the press, and the
// press before the release.
void X11Probe::Click(int x, int y) {
  MovePointer(x, y);
  Pause();
  PressButton();
  Pause();
  ReleaseButton();
}

// The button stays down until ReleaseButton, so a test can call MovePointer in between to drag.
void X11Probe::PressButton() {
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
}

void X11Probe::ReleaseButton() {
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

void X11Probe::SendDeleteWindow(::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  // WM_PROTOCOLS is the message type and the first data item names the protocol. Format 32 makes
  // the data be read as the long values filled in here.
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // That client decides whether to close, so use WaitForNoWindow to see the result.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

::Window X11Probe::CreateProbeWindow(const Geometry& geometry) {
  XSetWindowAttributes attributes{};
  // Keeps a window manager from moving, decorating or restacking the probe, so it stays at the
  // given geometry. Each attribute set here takes effect only through its CW flag in the
  // XCreateWindow call.
  attributes.override_redirect = True;
  attributes.background_pixel = 0x3366CC;
  attributes.event_mask = ButtonPressMask;
  const ::Window window = XCreateWindow(
      display_, DefaultRootWindow(display_), geometry.x, geometry.y,
      static_cast<unsigned>(geometry.width), static_cast<unsigned>(geometry.height), 0,
      CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapWindow(display_, window);
  // A new window starts on top of its siblings, so it is lowered to lie beneath those already
  // there.
  XLowerWindow(display_, window);
  XSync(display_, False);
  return window;
}

std::optional<std::pair<int, int>> X11Probe::WaitForButtonPress(::Window probe,
                                                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    XEvent event;
    // Takes only button presses on this probe and leaves other events queued. The call does not
    // block, which lets the loop keep to its deadline.
    if (XCheckWindowEvent(display_, probe, ButtonPressMask, &event)) {
      // Root coordinates, so they can be compared directly with the position given to Click.
      return std::make_pair(event.xbutton.x_root, event.xbutton.y_root);
    }
    Pause();
  }
  return std::nullopt;
}

void X11Probe::Sync() { XSync(display_, False); }

}  // namespace gui
