#pragma once

// A test's own view of the X server: finding the launcher's windows, reading their properties,
// screenshots, synthetic input, and probe windows that record what reaches them.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/x11_windows.h"

namespace test_support {

class X11Probe {
 public:
  // Opens $DISPLAY; fails the test when it cannot.
  X11Probe();
  ~X11Probe();
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;

  ::Display* display() const { return display_; }

  // Every viewable top-level window, in stacking order.
  std::vector<::Window> ViewableTopLevels();
  // Viewable top-level windows whose WM_CLASS class part is `windowClass`, in stacking order.
  std::vector<::Window> FindWindowsByClass(const std::string& windowClass);
  // Waits until a viewable top-level window of that class exists.
  std::optional<::Window> WaitForWindow(const std::string& windowClass,
                                        std::chrono::milliseconds timeout);
  // Waits until no viewable top-level window of that class is left.
  bool WaitForNoWindow(const std::string& windowClass, std::chrono::milliseconds timeout);

  Geometry GetGeometry(::Window window);
  std::string GetTitle(::Window window);
  std::string GetClassName(::Window window);
  std::string GetInstanceName(::Window window);
  // The decorations field of _MOTIF_WM_HINTS, or nothing when the window sets no such hint.
  std::optional<long> GetMotifDecorations(::Window window);
  // True when the window's _NET_WM_STATE hints hold the named atom.
  bool HasNetWmState(::Window window, const char* state);

  // The colour of a screen pixel as the root window shows it.
  Rgb PixelAt(int x, int y);
  // Saves the whole screen as a PNG file (through ImageMagick's import), for a human to look at.
  void SaveScreenshot(const std::string& path);

  void MovePointer(int x, int y);
  void Click(int x, int y);
  void PressButton();
  void ReleaseButton();
  // Presses the button at (x, y) and moves the pointer by (dx, dy) in ten steps, as a hand drags,
  // with a pause after the press and after the last step, so that the window under it has seen
  // every motion; the button stays held for the case to release.
  void PressAndMove(int x, int y, int dx, int dy);
  // Presses and releases the key of `keysym` (an X keysym, such as XK_Escape), which goes to the
  // window that has the keyboard focus.
  void TapKey(unsigned long keysym);
  // Asks a window to close the way a window manager's close button does.
  void SendDeleteWindow(::Window window);

  // A plain window that records button presses, mapped below everything else so the launcher's
  // transparent pixels show it.
  ::Window CreateProbeWindow(const Geometry& geometry);
  // Waits for a button press on a probe window; returns its position or nothing.
  std::optional<std::pair<int, int>> WaitForButtonPress(::Window probe,
                                                        std::chrono::milliseconds timeout);

  void Sync();

  // Viewable top-level windows whose _NET_WM_NAME is `title`, in stacking order.
  std::vector<::Window> FindWindowsByTitle(const std::string& title);
  // Waits until a viewable top-level window with that title exists.
  std::optional<::Window> WaitForWindowTitled(const std::string& title,
                                              std::chrono::milliseconds timeout);
  // The window that WM_TRANSIENT_FOR names, or 0.
  ::Window GetTransientFor(::Window window);
  // The name of the cursor that the pointer shows now (XFixes), as the cursor theme named it
  // ("pointer" for the hand, "default" for the arrow); empty for an unnamed cursor.
  std::string CursorName();
  // Colours of a screen rectangle, row by row.
  std::vector<Rgb> PixelsIn(const Geometry& area);

  // Top-level windows that get mapped. After WatchTopLevelMaps, every window mapped as a child
  // of the root window is remembered until TakeMappedTopLevels returns it, so a window that is
  // shown only for a moment is still seen.
  void WatchTopLevelMaps();
  std::vector<::Window> TakeMappedTopLevels();

  // The text that the owner of the CLIPBOARD selection offers as UTF-8, or nothing when no owner
  // answers in time.
  std::optional<std::string> ReadClipboardText(std::chrono::milliseconds timeout);

  // A plain window that takes part in drag and drop as a target (XdndAware), mapped above
  // everything else. It refuses every drop, so a drag that reaches it ends without a transfer.
  ::Window CreateDropTarget(const Geometry& geometry);
  // Answers the drag messages that reach a drop target for `duration` and returns how many
  // drags entered it in that time.
  int PumpDropTarget(::Window target, std::chrono::milliseconds duration);

  // What became of a drop that this probe offered as the source of a drag.
  struct DropOutcome {
    // The target answered a position at all.
    bool answered = false;
    // The target said it would take the drop; only then is the drop made.
    bool accepted = false;
    // The target asked for the data.
    bool dataRequested = false;
    // The target reported the drop as done.
    bool finished = false;
  };
  // Drags `data`, offered as each of `types` (such as "text/uri-list"), onto the drag-aware
  // top-level window `target` at the screen position, the way another application on the
  // desktop would: it enters, moves over the position, and drops only when the target accepted;
  // otherwise it leaves.
  DropOutcome DropOnto(::Window target, int x, int y, const std::vector<std::string>& types,
                       const std::string& data, std::chrono::milliseconds timeout);

 private:
  ::Display* display_ = nullptr;
};

}  // namespace test_support
