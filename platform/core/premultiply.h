#pragma once

// How every image backend turns a decoded pixel's straight colour into the premultiplied native
// ARGB of platform/image.h, written once so that an image's edges and shadows come out as the
// same bytes on every system: GTK's decoder and GDI+ both give straight alpha, and cairo, which
// the Linux build composes with, rounds by this rule.

#include <cstdint>

namespace platform::core {

// The product of two 8-bit values over 255, rounded to the nearest (pixman's rule, which cairo
// uses): 255 is one, 0 is zero.
constexpr std::uint32_t MultiplyUnit(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 0x80;
  return ((t >> 8) + t) >> 8;
}

// The premultiplied native ARGB word of a straight colour, each channel 0 .. 255.
constexpr std::uint32_t PremultipliedArgb(std::uint32_t red, std::uint32_t green,
                                          std::uint32_t blue, std::uint32_t alpha) {
  return (alpha << 24) | (MultiplyUnit(red, alpha) << 16) | (MultiplyUnit(green, alpha) << 8) |
         MultiplyUnit(blue, alpha);
}

}  // namespace platform::core
