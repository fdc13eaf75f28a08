/*
 * Finds out when parts of the screen reached their final look. The caller adds its regions, calls
 * Begin to take a baseline, then RecordUntilQuiet, which stores a sampled frame whenever damage
 * changed a watched point; PaintedAt afterwards works backwards from the last stored frame.
 * Samples are matched by region index and position, so regions must be added before Begin, and
 * both the baseline and the frames use the same list of offsets. All captures go through one
 * shared-memory image, which each new capture overwrites.
 */
#include "bench/driver/screen_watch.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/driver/clock.h"

namespace bench {
namespace {

// Grid spacing of the watched points, in pixels.
constexpr int GRID_STEP = 4;
// A point matches the final frame when no colour channel is further off than this, which
// forgives dithering and the odd antialiasing difference but no real content.
constexpr int CHANNEL_TOLERANCE = 16;
// A frame shows the final look when this share of the points that the final frame changed
// from the baseline match it.
constexpr double MATCH_SHARE = 0.99;
// A region whose final frame changed fewer points than this never counts as painted.
constexpr std::size_t MIN_CHANGED_POINTS = 50;

// Compares the three low bytes one by one and ignores the top one. A difference of exactly 16
// still matches: 0x102030 is close to 0x202030 but not to 0x212030.
bool Close(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xff),
              cb = static_cast<int>((b >> shift) & 0xff);
    if (std::abs(ca - cb) > CHANNEL_TOLERANCE) return false;
  }
  return true;
}

}  // namespace

ScreenWatch::ScreenWatch(const Rect& capture) : capture_(capture) {
  display_ = XOpenDisplay(nullptr);
  int damageError = 0;
  if (display_ == nullptr || !XDamageQueryExtension(display_, &damageEvent_, &damageError) ||
      !XShmQueryExtension(display_)) {
    std::fprintf(stderr, "velk-bench: needs an X display with the DAMAGE and MIT-SHM extensions\n");
    std::exit(1);
  }
  const int screen = DefaultScreen(display_);
  // The image is created without data first, because its bytes_per_line determines how large the
  // shared segment must be.
  image_ = XShmCreateImage(display_, DefaultVisual(display_, screen),
                           static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr,
                           &shm_, static_cast<unsigned>(capture.width),
                           static_cast<unsigned>(capture.height));
  shm_.shmid =
      shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height,
             IPC_CREAT | 0600);
  shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
  shm_.readOnly = False;
  XShmAttach(display_, &shm_);
  // Marked for removal at once; the segment lives until both sides detach.
  shmctl(shm_.shmid, IPC_RMID, nullptr);
  damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
  // Waits until the server has handled the requests above, so damage is being reported when the
  // constructor returns.
  XSync(display_, False);
}

ScreenWatch::~ScreenWatch() {
  XDamageDestroy(display_, damage_);
  XShmDetach(display_, &shm_);
  // The server must have let go of the segment before it is unmapped here, and XSync waits for
  // that.
  XSync(display_, False);
  XDestroyImage(image_);
  shmdt(shm_.shmaddr);
  XCloseDisplay(display_);
}

// Turns the area into offsets of grid points within the captured image and returns the region's
// index for later calls. Points outside the capture are dropped, which keeps Capture's reads
// inside the image.
int ScreenWatch::AddRegion(const Rect& area, const Rect& hole) {
  std::vector<int> offsets;
  for (int y = area.y; y < area.y + area.height; y += GRID_STEP) {
    for (int x = area.x; x < area.x + area.width; x += GRID_STEP) {
      if (!capture_.Contains(x, y) || hole.Contains(x, y)) continue;
      // Offsets count 32-bit pixels, hence the division by 4. With the capture at (100,50) and
      // 3200 bytes per line, point (104,58) gives 8*3200/4 + 4 = 6404.
      offsets.push_back((y - capture_.y) * image_->bytes_per_line / 4 + (x - capture_.x));
    }
  }
  regionOffsets_.push_back(std::move(offsets));
  return static_cast<int>(regionOffsets_.size()) - 1;
}

ScreenWatch::Frame ScreenWatch::Capture(std::int64_t timeNs) {
  XShmGetImage(display_, DefaultRootWindow(display_), image_, capture_.x, capture_.y, AllPlanes);
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(image_->data);
  Frame frame{timeNs, {}};
  for (const std::vector<int>& offsets : regionOffsets_) {
    std::vector<std::uint32_t> samples;
    samples.reserve(offsets.size());
    // The top byte carries no colour; masking it keeps it from making two equal frames differ in
    // RecordUntilQuiet.
    for (int offset : offsets) samples.push_back(pixels[offset] & 0xffffff);
    frame.samples.push_back(std::move(samples));
  }
  return frame;
}

void ScreenWatch::Begin() {
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, 0, 0);
  XDamageSubtract(display_, damage_, None, None);
  // Brings the events caused so far into the local queue without discarding them, so that the loop
  // below can drain them before the baseline is taken.
  XSync(display_, False);
  // Damage reported so far belongs to the previous program.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
  frames_.clear();
  baseline_ = Capture(NowNs());
}

bool ScreenWatch::DiffersFromBaseline(const Frame& frame, int region) const {
  const auto& now = frame.samples[static_cast<std::size_t>(region)];
  const auto& before = baseline_.samples[static_cast<std::size_t>(region)];
  std::size_t changed = 0;
  for (std::size_t i = 0; i < now.size(); ++i) changed += Close(now[i], before[i]) ? 0 : 1;
  return changed >= MIN_CHANGED_POINTS;
}

// Ends at the deadline, or earlier once the newest frame differs from the baseline in every region
// and no watched point has changed for quietMs. A region that never changes enough therefore keeps
// it recording until the deadline.
void ScreenWatch::RecordUntilQuiet(std::int64_t deadlineNs, int quietMs) {
  const int connection = ConnectionNumber(display_);
  std::int64_t lastChangeNs = NowNs();
  for (;;) {
    const std::int64_t now = NowNs();
    if (now >= deadlineNs) return;
    bool allChanged = !frames_.empty();
    for (int region = 0; allChanged && region < static_cast<int>(regionOffsets_.size()); ++region) {
      allChanged = DiffersFromBaseline(frames_.back(), region);
    }
    if (allChanged && now - lastChangeNs >= static_cast<std::int64_t>(quietMs) * 1'000'000) return;

    if (XPending(display_) == 0) {
      pollfd readable{connection, POLLIN, 0};
      // The wait is capped at 20 ms because the deadline and the quiet time must be checked even
      // when no event comes.
      poll(&readable, 1, 20);
    }
    bool touched = false;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != damageEvent_ + XDamageNotify) continue;
      const auto& area = reinterpret_cast<XDamageNotifyEvent&>(event).area;
      // Two rectangles overlap when each starts before the other ends, on both axes. All queued
      // events are folded into one flag, so a burst of damage leads to a single capture.
      touched =
          touched || (area.x < capture_.x + capture_.width && area.x + area.width > capture_.x &&
                      area.y < capture_.y + capture_.height && area.y + area.height > capture_.y);
    }
    if (!touched) continue;
    // The time is taken before the copy, so the cost of the capture is not added to the frame's
    // time.
    const std::int64_t seen = NowNs();
    XDamageSubtract(display_, damage_, None, None);
    Frame frame = Capture(seen);
    // Damage that left every sampled point as it was neither stores a frame nor restarts the quiet
    // time.
    if (!frames_.empty() && frame.samples == frames_.back().samples) continue;
    lastChangeNs = seen;
    frames_.push_back(std::move(frame));
  }
}

// Takes the last frame as the final look and judges only the points that differ between it and the
// baseline, since unchanged background would match in any frame.
std::optional<std::int64_t> ScreenWatch::PaintedAt(int region) const {
  if (frames_.empty()) return std::nullopt;
  const std::size_t index = static_cast<std::size_t>(region);
  const auto& last = frames_.back().samples[index];
  const auto& before = baseline_.samples[index];
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < last.size(); ++i) {
    if (!Close(last[i], before[i])) changed.push_back(i);
  }
  if (changed.size() < MIN_CHANGED_POINTS) return std::nullopt;
  std::optional<std::int64_t> paintedAt;
  // Walks back from the end and stops at the first frame that does not match, so a brief earlier
  // match does not count. With 200 changed points 198 must match: counts of 40, 199, 120, 198 and
  // 200 give the time of the fourth frame.
  for (std::size_t f = frames_.size(); f-- > 0;) {
    const auto& samples = frames_[f].samples[index];
    std::size_t matching = 0;
    for (std::size_t i : changed) matching += Close(samples[i], last[i]) ? 1 : 0;
    if (static_cast<double>(matching) < MATCH_SHARE * static_cast<double>(changed.size())) break;
    paintedAt = frames_[f].timeNs;
  }
  return paintedAt;
}

// Captures the screen afresh at the time of the call instead of using the stored frames, which
// hold only grid samples.
void ScreenWatch::SaveLastFrame(const std::string& path) {
  XShmGetImage(display_, DefaultRootWindow(display_), image_, capture_.x, capture_.y, AllPlanes);
  GdkPixbuf* picture =
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, capture_.width, capture_.height);
  guchar* target = gdk_pixbuf_get_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  for (int y = 0; y < capture_.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(image_->data + y * image_->bytes_per_line);
    for (int x = 0; x < capture_.width; ++x) {
      // Rows are addressed by the stride because the pixbuf may pad them beyond three bytes per
      // pixel.
      guchar* pixel = target + y * stride + x * 3;
      // The casts keep the low byte of each shift: 0x4a1324 becomes 0x4a, 0x13 and 0x24.
      pixel[0] = static_cast<guchar>(row[x] >> 16);
      pixel[1] = static_cast<guchar>(row[x] >> 8);
      pixel[2] = static_cast<guchar>(row[x]);
    }
  }
  gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(picture);
}

}  // namespace bench
