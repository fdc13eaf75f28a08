#pragma once

// Watches screen regions as the X server shows them and tells when each reached its final
// look. The server's damage events say when something was drawn; at each one the watched
// rectangle is read back through shared memory and a grid of its pixels is kept with the time.
// A region is painted at the first frame from which it stays as it finally is, so a frame that
// shows a blank view, half a page or the root window behind does not count.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Contains(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

class ScreenWatch {
 public:
  // Opens $DISPLAY and prepares to read `capture` back; exits the driver without a display,
  // the damage extension or shared memory.
  explicit ScreenWatch(const Rect& capture);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  // Watches the grid points of `area` (every few pixels, within the capture) that lie outside
  // `hole`; returns the region's number.
  int AddRegion(const Rect& area, const Rect& hole = {});

  // Moves the pointer out of the way, drops what was recorded and takes the baseline frame:
  // the screen before the program starts.
  void Begin();
  // Records frames until nothing in the capture changed for `quietMs` while every region
  // differs from the baseline, or until the monotonic time `deadlineNs`.
  void RecordUntilQuiet(std::int64_t deadlineNs, int quietMs);
  // When the region reached its final look (monotonic time), or nothing when it never changed
  // from the baseline.
  std::optional<std::int64_t> PaintedAt(int region) const;
  // Saves the last frame's capture as a PNG file.
  void SaveLastFrame(const std::string& path);

 private:
  struct Frame {
    std::int64_t timeNs;
    std::vector<std::vector<std::uint32_t>> samples;  // per region, per grid point
  };
  Frame Capture(std::int64_t timeNs);
  bool DiffersFromBaseline(const Frame& frame, int region) const;

  Display* display_ = nullptr;
  Rect capture_;
  Damage damage_ = 0;
  int damageEvent_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  std::vector<std::vector<int>> regionOffsets_;  // per region, pixel offsets into the capture
  Frame baseline_;
  std::vector<Frame> frames_;
};

}  // namespace bench
