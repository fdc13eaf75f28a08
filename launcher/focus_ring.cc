/*
 * Writes the ring straight into the surface's pixels, walking its outer box and skipping whatever
 * lies inside the band, at a cut corner or off the surface.
 */
#include "launcher/focus_ring.h"

void DrawFocusRing(platform::Surface& surface, const platform::Rect& around) {
  const int scale = surface.scale > 0 ? surface.scale : 1;
  // At scale 2 the outset is (2 + 2) * 2 = 8 and the band 4 wide: a picture starting at skin pixel
  // 10, device pixel 20, has its left band on 12 to 15 and a gap on 16 to 19.
  const int outset = (FOCUS_RING_GAP + FOCUS_RING_WIDTH) * scale;
  const int width = FOCUS_RING_WIDTH * scale;
  const int left = around.left * scale - outset;
  const int top = around.top * scale - outset;
  const int right = around.right * scale + outset;  // exclusive
  const int bottom = around.bottom * scale + outset;
  constexpr std::uint32_t PIXEL = 0xFF000000u | FOCUS_RING_COLOR;
  for (int y = top; y < bottom; ++y) {
    if (y < 0 || y >= surface.height) continue;
    const bool rowInBand = y < top + width || y >= bottom - width;
    const bool cornerRow = y < top + scale || y >= bottom - scale;
    for (int x = left; x < right; ++x) {
      if (x < 0 || x >= surface.width) continue;
      const bool inBand = rowInBand || x < left + width || x >= right - width;
      const bool corner = cornerRow && (x < left + scale || x >= right - scale);
      if (!inBand || corner) continue;
      surface.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width) +
                     static_cast<std::size_t>(x)] = PIXEL;
    }
  }
}
