// Image decoding with gdk-pixbuf and composing with cairo. Neither needs a display.

#include <cairo.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/png_header.h"
#include "platform/core/premultiply.h"
#include "platform/image.h"

namespace platform {
namespace {

// Converts a decoded pixbuf (straight RGBA or RGB bytes) into premultiplied native ARGB words.
Image ImageFromPixbuf(GdkPixbuf* pixbuf) {
  Image image;
  if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return image;
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* bytes = gdk_pixbuf_read_pixels(pixbuf);
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const guchar* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guchar* p = row + x * channels;
      image.pixels[static_cast<std::size_t>(y) * width + x] =
          core::PremultipliedArgb(p[0], p[1], p[2], hasAlpha ? p[3] : 255u);
    }
  }
  return image;
}

// Reads a whole regular file. The type is checked before the file is opened, so a FIFO or a
// device is never opened, and again on the open file, in case the name changed in between; the
// open never waits (O_NONBLOCK).
ImageFault ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? ImageFault::Missing : ImageFault::Unreadable;
  }
  if (!S_ISREG(status.st_mode)) return ImageFault::NotRegularFile;
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return errno == ENOENT ? ImageFault::Missing : ImageFault::Unreadable;
  ImageFault fault = ImageFault::NoFault;
  if (fstat(file, &status) != 0) {
    fault = ImageFault::Unreadable;
  } else if (!S_ISREG(status.st_mode)) {
    fault = ImageFault::NotRegularFile;
  } else if (static_cast<std::uint64_t>(status.st_size) > MAX_IMAGE_FILE_BYTES) {
    fault = ImageFault::Unreadable;
  } else {
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // A file that shrank while it was read is decoded as far as it goes.
    bytes.resize(done);
  }
  close(file);
  return fault;
}

void SetFault(ImageFault* fault, ImageFault value) {
  if (fault != nullptr) *fault = value;
}

}  // namespace

Image LoadImageFile(const std::string& path, ImageFault* fault, ImageBound bound) {
  std::vector<std::uint8_t> bytes;
  const ImageFault readFault = ReadRegularFile(path, bytes);
  if (readFault != ImageFault::NoFault) {
    SetFault(fault, readFault);
    return Image{};
  }
  return DecodeImage(bytes, fault, bound);
}

Image DecodeImage(const std::vector<std::uint8_t>& bytes, ImageFault* fault, ImageBound bound) {
  const ImageFault headerFault = core::CheckPngHeader(bytes, bound);
  if (headerFault != ImageFault::NoFault) {
    SetFault(fault, headerFault);
    return Image{};
  }
  GError* error = nullptr;
  // The PNG loader alone: the header said PNG, and no other decoder sees outside bytes.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
  if (loader == nullptr) {
    g_clear_error(&error);
    SetFault(fault, ImageFault::Undecodable);
    return Image{};
  }
  Image image;
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    image = ImageFromPixbuf(gdk_pixbuf_loader_get_pixbuf(loader));
  } else {
    g_clear_error(&error);
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  SetFault(fault, image.width > 0 ? ImageFault::NoFault : ImageFault::Undecodable);
  return image;
}

void DrawImage(Surface& surface, const Image& image, int x, int y) {
  DrawImageScaled(surface, image, x, y, 1);
}

void DrawImageScaled(Surface& surface, const Image& image, int x, int y, int factor) {
  if (factor < 1) return;
  if (image.width <= 0 || image.height <= 0 || surface.width <= 0 || surface.height <= 0) return;
  // Both buffers are premultiplied native ARGB, which is cairo's ARGB32 layout, so cairo works on
  // them in place. The source is only read; cairo needs a mutable pointer type for it.
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(surface.pixels.data()), CAIRO_FORMAT_ARGB32, surface.width,
      surface.height, surface.width * 4);
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())),
      CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_translate(cr, x, y);
  cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, source, 0, 0);
  // An enlarged image keeps its own edge pixels to its edges instead of fading them out.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, image.width, image.height);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(source);
  cairo_surface_destroy(target);
}

}  // namespace platform
