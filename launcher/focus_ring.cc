#include "launcher/focus_ring.h"

void DrawFocusRing(platform::Surface& surface, const platform::Rect& around) {
  constexpr int OUTSET = FOCUS_RING_GAP + FOCUS_RING_WIDTH;
  const int left = around.left - OUTSET;
  const int top = around.top - OUTSET;
  const int right = around.right + OUTSET;  // exclusive
  const int bottom = around.bottom + OUTSET;
  constexpr std::uint32_t PIXEL = 0xFF000000u | FOCUS_RING_COLOR;
  for (int y = top; y < bottom; ++y) {
    if (y < 0 || y >= surface.height) continue;
    const bool rowInBand = y < top + FOCUS_RING_WIDTH || y >= bottom - FOCUS_RING_WIDTH;
    const bool cornerRow = y == top || y == bottom - 1;
    for (int x = left; x < right; ++x) {
      if (x < 0 || x >= surface.width) continue;
      const bool inBand = rowInBand || x < left + FOCUS_RING_WIDTH || x >= right - FOCUS_RING_WIDTH;
      const bool corner = cornerRow && (x == left || x == right - 1);
      if (!inBand || corner) continue;
      surface.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width) +
                     static_cast<std::size_t>(x)] = PIXEL;
    }
  }
}
