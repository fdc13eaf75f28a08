#pragma once

// Decoded images and the off-screen surface they are composed on. Pixels are 32-bit
// premultiplied ARGB in native byte order (alpha in the top byte), the format that layered
// window updates take. These operations need no display, so tests run them directly.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A decoded image. An image whose file was missing or undecodable is empty: 0 x 0, no pixels.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row by row
};

// An off-screen surface. A new surface is fully transparent.
struct Surface {
  Surface() = default;
  Surface(int width, int height)
      : width(width > 0 ? width : 0),
        height(height > 0 ? height : 0),
        pixels(static_cast<std::size_t>(this->width) * static_cast<std::size_t>(this->height), 0) {}

  // The pixel at (x, y); the caller keeps to the surface's bounds.
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }

  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row by row
  // Device pixels per logical pixel: a surface drawn for a display scale of 2 has twice the
  // pixels of the logical size in each direction. width and height count device pixels.
  int scale = 1;
};

// Decodes a PNG file with its alpha channel. A missing or undecodable file gives an empty image.
Image LoadImageFile(const std::string& path);

// Decodes PNG bytes held in memory. Undecodable bytes give an empty image.
Image DecodeImage(const std::vector<std::uint8_t>& bytes);

// Draws an image unscaled with its top-left corner at (x, y), blended source-over onto what the
// surface already holds, and clipped at the surface's edges. An empty image draws nothing.
void DrawImage(Surface& surface, const Image& image, int x, int y);

// The same with the image enlarged `factor` times (smoothly), its top-left corner at (x, y) of
// the surface's pixels. A factor of 1 is DrawImage.
void DrawImageScaled(Surface& surface, const Image& image, int x, int y, int factor);

}  // namespace platform
