#include "platform/gtk/alpha_region.h"

#include <vector>

namespace platform::gtk {

cairo_region_t* CreateRegionFromAlpha(const std::uint32_t* pixels, int width, int height,
                                      std::uint32_t minAlpha) {
  // Collect every run first: building the region in one call is far cheaper than growing it one
  // rectangle at a time.
  std::vector<cairo_rectangle_int_t> runs;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
    int x = 0;
    while (x < width) {
      while (x < width && (row[x] >> 24) < minAlpha) ++x;
      const int start = x;
      while (x < width && (row[x] >> 24) >= minAlpha) ++x;
      if (x > start) runs.push_back({start, y, x - start, 1});
    }
  }
  return cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
}

}  // namespace platform::gtk
