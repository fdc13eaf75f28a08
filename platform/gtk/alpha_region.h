#pragma once

#include <cairo.h>

#include <cstdint>

namespace platform::gtk {

// Builds the region of the pixels whose alpha is at least minAlpha, from premultiplied ARGB
// words laid out row by row. The caller destroys the region. Runs of pixels become rectangles,
// so a smooth outline costs a few rectangles per row.
cairo_region_t* CreateRegionFromAlpha(const std::uint32_t* pixels, int width, int height,
                                      std::uint32_t minAlpha);

}  // namespace platform::gtk
