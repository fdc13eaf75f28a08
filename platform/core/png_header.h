#pragma once

// What every image backend checks of a PNG before its toolkit decodes a byte of it, written once
// so that the backends refuse the same files for the same reasons. A backend reads the file (only
// a regular one, platform/image.h), runs CheckPngHeader on the bytes, and hands them to its
// decoder only when it passes; DescribeImageFault (platform/image.h) is defined here as well, so
// that a fault reads the same on every system. Nothing here decodes or draws.

#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace platform::core {

// The largest side `side` of an ImageBound allows: the value itself within 1 .. MAX_IMAGE_SIDE,
// MAX_IMAGE_SIDE for anything else (0, negative or above it).
std::uint32_t BoundSide(int side);

// Checks what PNG bytes declare, before any pixel is decoded: the eight-byte signature, the
// header chunk (which the format puts first) with a width and a height of at least 1 each and
// at most `bound`'s (BoundSide), and chunks whose lengths lead, within the bytes, to the end
// chunk. A decoder that gives whatever rows arrived would otherwise show a file cut short as an
// image with a blank lower part. Returns NoFault, TooLarge for a size above the bound, or
// Undecodable for anything else.
ImageFault CheckPngHeader(const std::vector<std::uint8_t>& bytes, ImageBound bound);

}  // namespace platform::core
