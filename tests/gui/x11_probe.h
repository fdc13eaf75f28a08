#pragma once

// A test's own view of the X server: finding the launcher's windows, reading their properties,
// screenshots, synthetic input, and probe windows that record what reaches them.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gui {

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

class X11Probe {
 public:
  // Opens $DISPLAY; fails the test when it cannot.
  X11Probe();
  ~X11Probe();
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;

  ::Display* display() const { return display_; }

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
  // Asks a window to close the way a window manager's close button does.
  void SendDeleteWindow(::Window window);

  // A plain window that records button presses, mapped below everything else so the launcher's
  // transparent pixels show it.
  ::Window CreateProbeWindow(const Geometry& geometry);
  // Waits for a button press on a probe window; returns its position or nothing.
  std::optional<std::pair<int, int>> WaitForButtonPress(::Window probe,
                                                        std::chrono::milliseconds timeout);

  void Sync();

 private:
  ::Display* display_ = nullptr;
};

}  // namespace gui
