#pragma once

// Decoded images and the off-screen surface they are composed on. Pixels are 32-bit
// premultiplied ARGB in native byte order (alpha in the top byte), the format that layered
// window updates take. These operations need no display, so tests run them directly.

#include <cstddef>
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

// The largest width and height a PNG may declare. A decoded image takes four bytes a pixel,
// whatever its file's size, so a 300-byte file may ask for gigabytes; this bound is well above
// any real skin and keeps one image below 256 MiB.
constexpr int MAX_IMAGE_SIDE = 8192;

// The largest PNG file that is read, in bytes.
constexpr std::size_t MAX_IMAGE_FILE_BYTES = 64u << 20;

// Why an image is empty.
enum class ImageFault {
  NoFault,
  Missing,         // no file of that name
  NotRegularFile,  // a folder, a FIFO, a device or a socket, which is never read
  Unreadable,      // the file could not be opened or read, or it is larger than the bound
  TooLarge,        // it declares a width or height above the bound asked for (at most
                   // MAX_IMAGE_SIDE); it is not decoded
  Undecodable,     // not a PNG, or a damaged one
};

// A short English phrase for a fault ("is not a regular file"), for lines on standard error.
const char* DescribeImageFault(ImageFault fault);

// Decodes a PNG file with its alpha channel. Only a regular file is read, without waiting on
// it; a file that cannot be decoded within the bounds above gives an empty image, and `fault`,
// when given, says why (ImageFault::NoFault for a decoded image). `bound` narrows the largest
// width and height accepted, for a caller that can use no more; the size is checked before any
// pixel is decoded.
struct ImageBound {
  // Values above MAX_IMAGE_SIDE, or below 1, mean MAX_IMAGE_SIDE.
  int width = MAX_IMAGE_SIDE;
  int height = MAX_IMAGE_SIDE;
};
Image LoadImageFile(const std::string& path, ImageFault* fault = nullptr, ImageBound bound = {});

// Decodes PNG bytes held in memory, within the same bounds. Anything else gives an empty image.
Image DecodeImage(const std::vector<std::uint8_t>& bytes, ImageFault* fault = nullptr,
                  ImageBound bound = {});

// Draws an image unscaled with its top-left corner at (x, y), blended source-over onto what the
// surface already holds, and clipped at the surface's edges. An empty image draws nothing.
void DrawImage(Surface& surface, const Image& image, int x, int y);

// The same with the image enlarged `factor` times (smoothly), its top-left corner at (x, y) of
// the surface's pixels. A factor of 1 is DrawImage.
void DrawImageScaled(Surface& surface, const Image& image, int x, int y, int factor);

}  // namespace platform
