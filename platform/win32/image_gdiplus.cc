// Image decoding with GDI+ and composing in plain code, the same rules as the Linux build's
// cairo: source-over on premultiplied ARGB, and enlargement by bilinear filtering whose edges keep
// their own pixels. Neither needs a window.

#include <windows.h>
// GDI+ builds on the COM stream and property declarations that <windows.h> leaves to these.
#include <objidl.h>
#include <shlwapi.h>
//
#include <gdiplus.h>

#include <algorithm>
#include <mutex>

#include "platform/core/png_header.h"
#include "platform/core/premultiply.h"
#include "platform/files.h"
#include "platform/image.h"

namespace platform {
namespace {

void SetFault(ImageFault* fault, ImageFault value) {
  if (fault != nullptr) *fault = value;
}

// GDI+ is started once for the process and left running: images may be decoded until the end.
bool StartGdiplus() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  });
  return started;
}

using core::MultiplyUnit;

// Straight BGRA bytes as premultiplied native ARGB, rounded by the one rule of every backend.
Image ImageFromStraightBgra(const std::uint8_t* bytes, int width, int height, int stride) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + x * 4;
      image.pixels[static_cast<std::size_t>(y) * width + x] =
          core::PremultipliedArgb(p[2], p[1], p[0], p[3]);
    }
  }
  return image;
}

// `source` drawn over `destination`, both premultiplied: each channel is the source's plus the
// destination's times the source's transparency, saturated.
std::uint32_t Over(std::uint32_t source, std::uint32_t destination) {
  const std::uint32_t inverse = 255 - (source >> 24);
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t channel =
        ((source >> shift) & 0xFF) + MultiplyUnit((destination >> shift) & 0xFF, inverse);
    result |= std::min<std::uint32_t>(channel, 255) << shift;
  }
  return result;
}

// The pixel at (x, y) of the image, the nearest edge pixel outside it.
std::uint32_t PaddedAt(const Image& image, int x, int y) {
  x = std::clamp(x, 0, image.width - 1);
  y = std::clamp(y, 0, image.height - 1);
  return image.pixels[static_cast<std::size_t>(y) * image.width + x];
}

// The image's colour at the centre of pixel `index` of an enlargement by `factor`, sampled
// bilinearly: the source position, its whole part and its fraction in 1/256ths, which the
// filter's 7-bit weights keep to even steps.
void SourcePosition(int index, int factor, int& whole, std::uint32_t& fraction) {
  // (index + 0.5) / factor - 0.5, in 1/256ths.
  const int position = ((2 * index + 1) * 128) / factor - 128;
  whole = position >= 0 ? position / 256 : -((-position + 255) / 256);
  fraction = static_cast<std::uint32_t>(position - whole * 256) & 0xFE;
}

std::uint32_t Bilinear(const Image& image, int x, std::uint32_t dx, int y, std::uint32_t dy) {
  const std::uint32_t topLeft = PaddedAt(image, x, y);
  const std::uint32_t topRight = PaddedAt(image, x + 1, y);
  const std::uint32_t bottomLeft = PaddedAt(image, x, y + 1);
  const std::uint32_t bottomRight = PaddedAt(image, x + 1, y + 1);
  const std::uint32_t wTopLeft = (256 - dx) * (256 - dy);
  const std::uint32_t wTopRight = dx * (256 - dy);
  const std::uint32_t wBottomLeft = (256 - dx) * dy;
  const std::uint32_t wBottomRight = dx * dy;
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t sum = ((topLeft >> shift) & 0xFF) * wTopLeft +
                              ((topRight >> shift) & 0xFF) * wTopRight +
                              ((bottomLeft >> shift) & 0xFF) * wBottomLeft +
                              ((bottomRight >> shift) & 0xFF) * wBottomRight;
    result |= (sum >> 16) << shift;
  }
  return result;
}

}  // namespace

Image LoadImageFile(const std::string& path, ImageFault* fault, ImageBound bound) {
  std::string content;
  switch (ReadRegularFile(path, MAX_IMAGE_FILE_BYTES, content)) {
    case ReadFault::NoFault:
      return DecodeImage(std::vector<std::uint8_t>(content.begin(), content.end()), fault, bound);
    case ReadFault::Missing:
      SetFault(fault, ImageFault::Missing);
      break;
    case ReadFault::Folder:
    case ReadFault::NotRegularFile:
      SetFault(fault, ImageFault::NotRegularFile);
      break;
    case ReadFault::Unexaminable:
    case ReadFault::Unopenable:
    case ReadFault::TooLarge:
    case ReadFault::Unreadable:
      SetFault(fault, ImageFault::Unreadable);
      break;
  }
  return Image{};
}

Image DecodeImage(const std::vector<std::uint8_t>& bytes, ImageFault* fault, ImageBound bound) {
  const ImageFault headerFault = core::CheckPngHeader(bytes, bound);
  if (headerFault != ImageFault::NoFault) {
    SetFault(fault, headerFault);
    return Image{};
  }
  Image image;
  IStream* stream =
      StartGdiplus() ? SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())) : nullptr;
  if (stream != nullptr) {
    Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromStream(stream);
    if (bitmap != nullptr && bitmap->GetLastStatus() == Gdiplus::Ok) {
      const int width = static_cast<int>(bitmap->GetWidth());
      const int height = static_cast<int>(bitmap->GetHeight());
      Gdiplus::Rect whole(0, 0, width, height);
      Gdiplus::BitmapData data{};
      // Straight alpha, premultiplied here with the Linux build's rounding.
      if (width > 0 && height > 0 &&
          bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) ==
              Gdiplus::Ok) {
        image = ImageFromStraightBgra(static_cast<const std::uint8_t*>(data.Scan0), width, height,
                                      data.Stride);
        bitmap->UnlockBits(&data);
      }
    }
    delete bitmap;
    stream->Release();
  }
  SetFault(fault, image.width > 0 ? ImageFault::NoFault : ImageFault::Undecodable);
  return image;
}

void DrawImage(Surface& surface, const Image& image, int x, int y) {
  DrawImageScaled(surface, image, x, y, 1);
}

void DrawImageScaled(Surface& surface, const Image& image, int x, int y, int factor) {
  if (factor < 1) return;
  if (image.width <= 0 || image.height <= 0 || surface.width <= 0 || surface.height <= 0) return;
  const long long right = std::min<long long>(surface.width, x + 1LL * image.width * factor);
  const long long bottom = std::min<long long>(surface.height, y + 1LL * image.height * factor);
  for (long long row = std::max(0, y); row < bottom; ++row) {
    const int v = static_cast<int>(row - y);
    int sourceY = v;
    std::uint32_t dy = 0;
    if (factor > 1) SourcePosition(v, factor, sourceY, dy);
    std::uint32_t* target = surface.pixels.data() + row * surface.width;
    for (long long column = std::max(0, x); column < right; ++column) {
      const int u = static_cast<int>(column - x);
      std::uint32_t pixel;
      if (factor == 1) {
        pixel = image.pixels[static_cast<std::size_t>(v) * image.width + u];
      } else {
        int sourceX = 0;
        std::uint32_t dx = 0;
        SourcePosition(u, factor, sourceX, dx);
        pixel = Bilinear(image, sourceX, dx, sourceY, dy);
      }
      target[column] = Over(pixel, target[column]);
    }
  }
}

}  // namespace platform
