// GoogleTest comes first: Xlib's macros (None, Bool, Status) would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "tests/support/x11_probe.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <thread>

namespace test_support {
namespace {

// Drives and inspects an X display for a test over one connection, held in display_. Window
// lookups ask the server afresh on each call, and the waits repeat such lookups until a deadline.
// Synthetic input goes through XTest and is followed by XSync, so the server has handled it before
// the next step. Events stay in the connection's queue until a method takes those of its own
// window and type, so WatchTopLevelMaps has to run before the maps that TakeMappedTopLevels should
// report. For drag and drop the probe plays either side, exchanging XDND client messages through
// SendClientMessage.
void Pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The drag-and-drop protocol version this probe speaks, as a source and as a target.
constexpr long XDND_VERSION = 5;

// False makes the server create the atom when no client has used the name yet, so the result does
// not depend on which program starts first.
Atom AtomOf(::Display* display, const char* name) {
  return XInternAtom(display, name, False);
}

// With an empty event mask the server delivers the message to the client that created the window
// `to`, whatever events that client selected.
void SendClientMessage(::Display* display, ::Window to, Atom type, long l0, long l1, long l2,
                       long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, to, False, NoEventMask, &event);
  XFlush(display);
}

// The protocol version a window's XdndAware property announces, or 0 when it takes no drops.
long DropVersionOf(::Display* display, ::Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  if (XGetWindowProperty(display, window, AtomOf(display, "XdndAware"), 0, 1, False, XA_ATOM, &type,
                         &format, &items, &after, &data) == Success &&
      data != nullptr) {
    // Xlib returns 32-bit items as longs, the size of an Atom, so the version number is read
    // through that type. A property of another type also gives Success but no items, and the
    // version stays 0.
    if (items == 1) version = static_cast<long>(*reinterpret_cast<const Atom*>(data));
    XFree(data);
  }
  return version;
}

}  // namespace

namespace {

// The launcher's windows come and go while a test looks at them, so a request about a window
// that has just vanished is expected; the probe's calls then simply find nothing.
int IgnoreVanishedWindows(::Display*, XErrorEvent* error) {
  // Errors reach the handler for whichever request caused them; returning lets that call report
  // failure to its caller, which then yields an empty or default result.
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      error->error_code == BadMatch) {
    return 0;
  }
  char text[256] = {};
  XGetErrorText(error->display, error->error_code, text, sizeof(text));
  // Records a test failure and carries on, where Xlib's default handler would end the whole test
  // process.
  ADD_FAILURE() << "X error: " << text;
  return 0;
}

}  // namespace

X11Probe::X11Probe() {
  // The handler belongs to the whole process, not to this connection, and it stays installed after
  // the probe is destroyed.
  XSetErrorHandler(IgnoreVanishedWindows);
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) ADD_FAILURE() << "cannot open display " << std::getenv("DISPLAY");
}

X11Probe::~X11Probe() {
  // Closing the connection also makes the server destroy the windows created through it, so probe
  // windows and drop targets need no clean-up of their own.
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::vector<::Window> X11Probe::ViewableTopLevels() {
  // The qualified name is needed: inside the class, the bare name would find this method and call
  // it without end.
  return test_support::ViewableTopLevels(display_);
}

std::vector<::Window> X11Probe::FindWindowsByClass(const std::string& windowClass) {
  std::vector<::Window> found;
  for (::Window window : ViewableTopLevels()) {
    if (GetClassName(window) == windowClass) found.push_back(window);
  }
  return found;
}

// The clock is read before each look, so a zero timeout returns nothing even when the window is
// there. With several matches the first in stacking order is returned.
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

// Also true at once when the window has not appeared yet, so a test of closing must have seen the
// window first.
bool X11Probe::WaitForNoWindow(const std::string& windowClass, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (FindWindowsByClass(windowClass).empty()) return true;
    Pause();
  }
  return false;
}

Geometry X11Probe::GetGeometry(::Window window) {
  return test_support::WindowGeometry(display_, window);
}

std::string X11Probe::GetTitle(::Window window) {
  return test_support::WindowTitle(display_, window);
}

std::string X11Probe::GetClassName(::Window window) {
  XClassHint hint{nullptr, nullptr};
  std::string name;
  // Fails for a window that has vanished or has no WM_CLASS, and the name stays empty. On success
  // Xlib has allocated both strings, so both are freed although one is used.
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
  // The length counts 32-bit units: five of them cover the whole hint, whose first field is the
  // flags and whose third is the decorations.
  if (XGetWindowProperty(display_, window, hints, 0, 5, False, AnyPropertyType, &type, &format,
                         &items, &after, &data) == Success &&
      data != nullptr) {
    const long* fields = reinterpret_cast<const long*>(data);
    constexpr long MWM_HINTS_DECORATIONS = 1L << 1;
    // The decorations field counts only when its flag bit is set. Flags 2 with decorations 0
    // returns 0, a window that asks for no frame, while flags 1 returns nothing.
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
  // Reads at most 64 atoms, and only when the property has type ATOM; a window without the
  // property gives no items and so false.
  if (XGetWindowProperty(display_, window, property, 0, 64, False, XA_ATOM, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < items; ++i) found = found || atoms[i] == wanted;
    XFree(data);
  }
  return found;
}

Rgb X11Probe::PixelAt(int x, int y) {
  const std::vector<Rgb> pixels = test_support::ScreenPixels(display_, Geometry{x, y, 1, 1});
  // A one-pixel rectangle; when it cannot be read, the result is a default Rgb, which a test
  // cannot tell from a real pixel of that colour.
  return pixels.empty() ? Rgb{} : pixels.front();
}

void X11Probe::SaveScreenshot(const std::string& path) {
  const std::string command = "import -window root '" + path + "' 2>/dev/null";
  // The command's own error output is discarded, so its exit status is the only sign of failure,
  // including when the import program is not installed.
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "screenshot failed: " << path;
}

void X11Probe::MovePointer(int x, int y) {
  // Screen -1 means the one the pointer is on, and the coordinates are relative to its root
  // window.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void X11Probe::Click(int x, int y) {
  MovePointer(x, y);
  // XSync waits for the server only; the pauses give the clicked program time to see the pointer
  // arrive before the press, and the press before the release.
  Pause();
  PressButton();
  Pause();
  ReleaseButton();
}

void X11Probe::PressButton() {
  // The event carries no position: the press lands wherever the pointer is, so MovePointer comes
  // first. The button stays down until ReleaseButton.
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
}

void X11Probe::ReleaseButton() {
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

void X11Probe::PressAndMove(int x, int y, int dx, int dy) {
  MovePointer(x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  PressButton();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  constexpr int STEPS = 10;
  for (int step = 1; step <= STEPS; ++step) {
    // Each point is computed from the start, so rounding does not add up: with dx 25 the offsets
    // run 2, 5, 7, 10 and so on, and the tenth is exactly 25.
    MovePointer(x + dx * step / STEPS, y + dy * step / STEPS);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void X11Probe::TapKey(unsigned long keysym) {
  // Only the key itself is pressed, with no modifier, so a keysym that needs Shift arrives as the
  // key's unshifted symbol.
  const KeyCode code = XKeysymToKeycode(display_, static_cast<KeySym>(keysym));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XSync(display_, False);
  Pause();
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

void X11Probe::SendDeleteWindow(::Window window) {
  test_support::RequestClose(display_, window);
}

::Window X11Probe::CreateProbeWindow(const Geometry& geometry) {
  XSetWindowAttributes attributes{};
  // Keeps the window manager from framing, moving or restacking the window, so it stays a direct
  // child of the root at the given geometry.
  attributes.override_redirect = True;
  attributes.background_pixel = 0x3366CC;
  attributes.event_mask = ButtonPressMask;
  const ::Window window =
      XCreateWindow(display_, DefaultRootWindow(display_), geometry.x, geometry.y,
                    static_cast<unsigned>(geometry.width), static_cast<unsigned>(geometry.height),
                    0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapWindow(display_, window);
  // A new window starts on top of its siblings, so it has to be lowered explicitly. The XSync
  // below makes sure this is done before the test clicks.
  XLowerWindow(display_, window);
  XSync(display_, False);
  return window;
}

std::optional<std::pair<int, int>> X11Probe::WaitForButtonPress(::Window probe,
                                                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    XEvent event;
    // Presses wait in the queue, so one made by Click before this call is still found. Each call
    // removes one press, the oldest, and later ones remain for the next call.
    if (XCheckWindowEvent(display_, probe, ButtonPressMask, &event)) {
      // Root coordinates, so they compare directly with those given to Click.
      return std::make_pair(event.xbutton.x_root, event.xbutton.y_root);
    }
    Pause();
  }
  return std::nullopt;
}

void X11Probe::Sync() {
  // Returns once the server has handled every request sent so far on this connection; other
  // programs may still be reacting to the results.
  XSync(display_, False);
}

std::vector<::Window> X11Probe::FindWindowsByTitle(const std::string& title) {
  return test_support::WindowsTitled(display_, title);
}

std::optional<::Window> X11Probe::WaitForWindowTitled(const std::string& title,
                                                      std::chrono::milliseconds timeout) {
  return test_support::WaitForWindowTitled(display_, title, timeout);
}

::Window X11Probe::GetTransientFor(::Window window) {
  ::Window owner = 0;
  if (!XGetTransientForHint(display_, window, &owner)) return 0;
  return owner;
}

std::string X11Probe::CursorName() {
  XFixesCursorImage* image = XFixesGetCursorImage(display_);
  std::string name;
  if (image == nullptr) return name;
  // The name is copied before XFree, because it lies in the same block as the image.
  if (image->name != nullptr) name = image->name;
  XFree(image);
  return name;
}

std::vector<Rgb> X11Probe::PixelsIn(const Geometry& area) {
  return test_support::ScreenPixels(display_, area);
}

void X11Probe::WatchTopLevelMaps() {
  const ::Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, root, &attributes);
  // XSelectInput replaces this client's whole mask on the root window, so the events already
  // selected are added back.
  XSelectInput(display_, root, attributes.your_event_mask | SubstructureNotifyMask);
  XSync(display_, False);
}

std::vector<::Window> X11Probe::TakeMappedTopLevels() {
  // Brings the events that the server has already generated into the queue before it is read.
  XSync(display_, False);
  std::vector<::Window> mapped;
  XEvent event;
  while (XCheckTypedWindowEvent(display_, DefaultRootWindow(display_), MapNotify, &event)) {
    // The event was reported to the root window, and this field holds the child that was mapped. A
    // window mapped twice appears twice, and it may be gone by now.
    mapped.push_back(event.xmap.window);
  }
  return mapped;
}

std::optional<std::string> X11Probe::ReadClipboardText(std::chrono::milliseconds timeout) {
  // Never mapped: the window only serves as the address for the owner's reply and holds the
  // property with the text.
  const ::Window requestor =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  const Atom utf8 = AtomOf(display_, "UTF8_STRING");
  const Atom property = AtomOf(display_, "VELK_PROBE_CLIPBOARD");
  XConvertSelection(display_, AtomOf(display_, "CLIPBOARD"), utf8, property, requestor,
                    CurrentTime);
  XFlush(display_);
  std::optional<std::string> text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  XEvent event;
  bool notified = false;
  while (!notified && std::chrono::steady_clock::now() < deadline) {
    notified = XCheckTypedWindowEvent(display_, requestor, SelectionNotify, &event);
    if (!notified) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // None means that the owner could not convert to UTF-8 or that there is no owner, in which case
  // the server itself sends this reply.
  if (notified && event.xselection.property != None) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 4-byte units, so LONG_MAX / 4 asks for the whole property without
    // overflowing as bytes. True deletes the property once it is read.
    if (XGetWindowProperty(display_, requestor, property, 0, LONG_MAX / 4, True, AnyPropertyType,
                           &type, &format, &items, &after, &data) == Success &&
        data != nullptr) {
      // An owner that sends large text in pieces first sets a property of type INCR, which fails
      // this test and gives nothing. Empty text of the right type gives an empty string.
      if (type == utf8 && format == 8) text.emplace(reinterpret_cast<char*>(data), items);
      XFree(data);
    }
  }
  XDestroyWindow(display_, requestor);
  XSync(display_, False);
  return text;
}

::Window X11Probe::CreateDropTarget(const Geometry& geometry) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x33CC66;
  const ::Window window = XCreateWindow(
      display_, DefaultRootWindow(display_), geometry.x, geometry.y,
      static_cast<unsigned>(geometry.width), static_cast<unsigned>(geometry.height), 0,
      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  // The property has type ATOM but holds a plain version number. Xlib expects 32-bit items as
  // longs, which is why the value is stored in an Atom.
  const Atom version = XDND_VERSION;
  XChangeProperty(display_, window, AtomOf(display_, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XMapRaised(display_, window);
  XSync(display_, False);
  return window;
}

int X11Probe::PumpDropTarget(::Window target, std::chrono::milliseconds duration) {
  const Atom enter = AtomOf(display_, "XdndEnter");
  const Atom position = AtomOf(display_, "XdndPosition");
  const Atom status = AtomOf(display_, "XdndStatus");
  const Atom drop = AtomOf(display_, "XdndDrop");
  const Atom finished = AtomOf(display_, "XdndFinished");
  int entered = 0;
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (true) {
    XEvent event;
    // The queue is emptied before the clock is read, so even a zero duration answers the messages
    // already waiting. Other client messages, such as XdndLeave, are taken and ignored.
    while (XCheckTypedWindowEvent(display_, target, ClientMessage, &event)) {
      const Atom type = event.xclient.message_type;
      const auto source = static_cast<::Window>(event.xclient.data.l[0]);
      if (type == enter) {
        // Counts entries, not sources: a drag that leaves and comes back counts twice.
        ++entered;
      } else if (type == position) {
        // Refused, so the source ends the drag without dropping.
        SendClientMessage(display_, source, status, static_cast<long>(target), 0, 0, 0, None);
      } else if (type == drop) {
        // The zero flag and the action None tell the source that the drop was not carried out, so
        // it can stop waiting.
        SendClientMessage(display_, source, finished, static_cast<long>(target), 0, None, 0, 0);
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return entered;
}

X11Probe::DropOutcome X11Probe::DropOnto(::Window target, int x, int y,
                                         const std::vector<std::string>& types,
                                         const std::string& data,
                                         std::chrono::milliseconds timeout) {
  DropOutcome outcome;
  // Both sides speak the lower of their two versions. Below 3, which includes a window without
  // XdndAware, the test fails and the outcome keeps all its fields false.
  const long version = std::min(XDND_VERSION, DropVersionOf(display_, target));
  if (version < 3) {
    ADD_FAILURE() << "window " << target << " takes no drops";
    return outcome;
  }
  const Atom selection = AtomOf(display_, "XdndSelection");
  const Atom targetsAtom = AtomOf(display_, "TARGETS");
  const Atom status = AtomOf(display_, "XdndStatus");
  const Atom finished = AtomOf(display_, "XdndFinished");
  std::vector<Atom> offered;
  for (const std::string& type : types) offered.push_back(AtomOf(display_, type.c_str()));

  const ::Window source =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  // Ownership comes before XdndEnter, since the target may ask for the data as soon as it knows of
  // the drag, and such requests go to the selection's owner.
  XSetSelectionOwner(display_, selection, source, CurrentTime);
  XChangeProperty(display_, source, AtomOf(display_, "XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(offered.data()),
                  static_cast<int>(offered.size()));
  auto offeredType = [&](std::size_t i) {
    return i < offered.size() ? static_cast<long>(offered[i]) : None;
  };
  // The version goes in the top byte, and bit 0 says that there are more than three types: version
  // 5 with four types gives 0x05000001. The message itself has room for three, so the target reads
  // the rest from XdndTypeList; unused places hold None.
  SendClientMessage(display_, target, AtomOf(display_, "XdndEnter"), static_cast<long>(source),
                    (version << 24) | (offered.size() > 3 ? 1 : 0), offeredType(0), offeredType(1),
                    offeredType(2));

  // Answers the target's requests for the data, and returns the target's message of `type`
  // when one arrived before the deadline.
  auto waitFor = [&](Atom type,
                     std::chrono::steady_clock::time_point until) -> std::optional<XEvent> {
    while (true) {
      XEvent event;
      // Requests are served on every pass, whatever message is awaited: a target may want the data
      // before it answers a position or finishes, and both sides would otherwise wait for each
      // other.
      while (XCheckTypedWindowEvent(display_, source, SelectionRequest, &event)) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        // Older requestors leave the property as None; by convention the target atom then names
        // the property.
        const Atom property = request.property != None ? request.property : request.target;
        bool served = false;
        if (request.target == targetsAtom) {
          std::vector<Atom> all = offered;
          all.push_back(targetsAtom);
          XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(all.data()),
                          static_cast<int>(all.size()));
          served = true;
        } else if (std::find(offered.begin(), offered.end(), request.target) != offered.end()) {
          XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
          // Set only when the data itself is handed over; asking for the TARGETS list does not
          // count.
          outcome.dataRequested = true;
          served = true;
        }
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display_;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        // The property is already written when this reply goes out; None tells the requestor that
        // the type is not offered.
        reply.xselection.property = served ? property : None;
        reply.xselection.time = request.time;
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
      }
      // A client message of another type is removed and dropped here, so a late XdndStatus does
      // not disturb the wait for XdndFinished.
      if (XCheckTypedWindowEvent(display_, source, ClientMessage, &event) &&
          event.xclient.message_type == type) {
        return event;
      }
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };

  // Like a pointer moving over the window, positions follow one another until the target takes
  // the drop, refuses it several times or the time is up.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int refusals = 0;
  while (!outcome.accepted && refusals < 5 && std::chrono::steady_clock::now() < deadline) {
    // The position is packed with x in the upper 16 bits and y in the lower: (100, 50) becomes
    // 0x00640032.
    SendClientMessage(display_, target, AtomOf(display_, "XdndPosition"), static_cast<long>(source),
                      0, (static_cast<long>(x) << 16) | y, CurrentTime,
                      static_cast<long>(AtomOf(display_, "XdndActionCopy")));
    // Waits at most a second for each answer, and not beyond the overall deadline.
    const auto answer = waitFor(status, std::min(deadline, std::chrono::steady_clock::now() +
                                                               std::chrono::milliseconds(1000)));
    // Silence is not a refusal: another position is sent, and only the deadline ends the attempts.
    if (!answer) continue;
    outcome.answered = true;
    // Bit 0 of the second field is the target's consent to a drop at this position.
    outcome.accepted = (answer->xclient.data.l[1] & 1) != 0;
    if (!outcome.accepted) ++refusals;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  if (outcome.accepted) {
    SendClientMessage(display_, target, AtomOf(display_, "XdndDrop"), static_cast<long>(source), 0,
                      CurrentTime, 0, 0);
    // Uses what is left of the same deadline. The wait also serves the data, which a target may
    // request only after the drop.
    outcome.finished = waitFor(finished, deadline).has_value();
  } else {
    SendClientMessage(display_, target, AtomOf(display_, "XdndLeave"), static_cast<long>(source), 0,
                      0, 0, 0);
  }
  // Destroying the source also gives up the selection, so it has to come after the wait in which
  // the target fetches the data.
  XDestroyWindow(display_, source);
  XSync(display_, False);
  return outcome;
}

}  // namespace test_support
