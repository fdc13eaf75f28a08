#include "platform/core/png_header.h"

#include <cstring>

namespace platform::core {
namespace {

// The eight bytes every PNG file starts with.
constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
  return (static_cast<std::uint32_t>(bytes[0]) << 24) |
         (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

}  // namespace

std::uint32_t BoundSide(int side) {
  return static_cast<std::uint32_t>(side > 0 && side < MAX_IMAGE_SIDE ? side : MAX_IMAGE_SIDE);
}

ImageFault CheckPngHeader(const std::vector<std::uint8_t>& bytes, ImageBound bound) {
  if (bytes.size() < 24 || std::memcmp(bytes.data(), PNG_SIGNATURE, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return ImageFault::Undecodable;
  }
  const std::uint32_t width = ReadBigEndian32(bytes.data() + 16);
  const std::uint32_t height = ReadBigEndian32(bytes.data() + 20);
  if (width == 0 || height == 0) return ImageFault::Undecodable;
  if (width > BoundSide(bound.width) || height > BoundSide(bound.height)) {
    return ImageFault::TooLarge;
  }
  // Each chunk is its length, its type, its data and a checksum.
  std::size_t chunk = 8;
  for (;;) {
    if (bytes.size() - chunk < 12) return ImageFault::Undecodable;
    const std::uint64_t length = ReadBigEndian32(bytes.data() + chunk);
    if (std::memcmp(bytes.data() + chunk + 4, "IEND", 4) == 0) break;
    if (length > bytes.size() - chunk - 12) return ImageFault::Undecodable;
    chunk += 12 + static_cast<std::size_t>(length);
  }
  return ImageFault::NoFault;
}

}  // namespace platform::core

namespace platform {

// The phrases below quote the bounds.
static_assert(MAX_IMAGE_SIDE == 8192 && MAX_IMAGE_FILE_BYTES == 64u << 20);

const char* DescribeImageFault(ImageFault fault) {
  switch (fault) {
    case ImageFault::NoFault:
      return "was decoded";
    case ImageFault::Missing:
      return "does not exist";
    case ImageFault::NotRegularFile:
      return "is not a regular file";
    case ImageFault::Unreadable:
      return "cannot be read, or is larger than 64 MiB";
    case ImageFault::TooLarge:
      return "declares a size larger than it may be";
    case ImageFault::Undecodable:
      return "is not a PNG image that can be decoded";
  }
  return "cannot be used";
}

}  // namespace platform
