// The PNG check that every image backend runs before it decodes, on small PNG byte strings made
// here, and the same refusals through this system's decoder, on Linux and under Wine alike.

#include "platform/core/png_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/image.h"

namespace {

using platform::ImageBound;
using platform::ImageFault;
using platform::MAX_IMAGE_SIDE;

void AppendBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// A chunk of the given type and data. The check reads no checksum, so it is left zero.
void AppendChunk(std::vector<std::uint8_t>& bytes, const char* type,
                 const std::vector<std::uint8_t>& data) {
  AppendBigEndian32(bytes, static_cast<std::uint32_t>(data.size()));
  bytes.insert(bytes.end(), type, type + 4);
  bytes.insert(bytes.end(), data.begin(), data.end());
  AppendBigEndian32(bytes, 0);
}

// The signature, a header chunk declaring `width` x `height` (8-bit RGBA) and the end chunk.
std::vector<std::uint8_t> Png(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  AppendBigEndian32(header, width);
  AppendBigEndian32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  AppendChunk(bytes, "IHDR", header);
  AppendChunk(bytes, "IEND", {});
  return bytes;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<std::uint8_t> WithByte(std::vector<std::uint8_t> bytes, std::size_t at,
                                   std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// A common screen, and the bound a dense (twice the pixels) image of it gets.
constexpr ImageBound SCREEN = {1920, 1080};
constexpr ImageBound DENSE_SCREEN = {2 * 1920, 2 * 1080};
constexpr std::uint32_t SIDE = MAX_IMAGE_SIDE;

struct HeaderCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  ImageBound bound;
  ImageFault expected;
};

std::vector<HeaderCase> HeaderCases() {
  const std::vector<std::uint8_t> small = Png(4, 3);
  // One chunk between the header and the end chunk, whose length runs past the bytes.
  std::vector<std::uint8_t> overlong(small.begin(), small.end() - 12);
  AppendBigEndian32(overlong, 1000);
  overlong.insert(overlong.end(), {'I', 'D', 'A', 'T', 0, 0, 0, 0});
  AppendChunk(overlong, "IEND", {});
  // The header chunk not first.
  std::vector<std::uint8_t> headerSecond(small.begin(), small.begin() + 8);
  AppendChunk(headerSecond, "tEXt", {'a', 0, 'b'});
  headerSecond.insert(headerSecond.end(), small.begin() + 8, small.end());
  return {
      {"small", small, {}, ImageFault::NoFault},
      {"largest side", Png(SIDE, SIDE), {}, ImageFault::NoFault},
      {"too wide", Png(SIDE + 1, 1), {}, ImageFault::TooLarge},
      {"too tall", Png(1, SIDE + 1), {}, ImageFault::TooLarge},
      {"width beyond 31 bits", Png(0xFFFFFFFFu, 1), {}, ImageFault::TooLarge},
      {"bound of 0 means the largest side", Png(SIDE, 1), {0, 0}, ImageFault::NoFault},
      {"negative bound means the largest side", Png(SIDE + 1, 1), {-1, -1}, ImageFault::TooLarge},
      {"the screen itself", Png(1920, 1080), SCREEN, ImageFault::NoFault},
      {"wider than the screen", Png(1921, 1080), SCREEN, ImageFault::TooLarge},
      {"taller than the screen", Png(1920, 1081), SCREEN, ImageFault::TooLarge},
      {"dense image twice the screen", Png(3840, 2160), DENSE_SCREEN, ImageFault::NoFault},
      {"dense image above twice the screen", Png(3841, 2160), DENSE_SCREEN, ImageFault::TooLarge},
      {"dense bound above the largest side",
       Png(SIDE + 1, 1),
       {2 * SIDE, 2 * SIDE},
       ImageFault::TooLarge},
      {"zero width", Png(0, 3), {}, ImageFault::Undecodable},
      {"zero height", Png(4, 0), {}, ImageFault::Undecodable},
      {"empty", {}, {}, ImageFault::Undecodable},
      {"signature only", Cut(small, 8), {}, ImageFault::Undecodable},
      {"header cut before the height", Cut(small, 23), {}, ImageFault::Undecodable},
      {"header cut after the height", Cut(small, 24), {}, ImageFault::Undecodable},
      {"end chunk cut", Cut(small, small.size() - 1), {}, ImageFault::Undecodable},
      {"chunk longer than the bytes", overlong, {}, ImageFault::Undecodable},
      {"not a PNG signature", WithByte(small, 1, 'Q'), {}, ImageFault::Undecodable},
      {"header chunk not first", headerSecond, {}, ImageFault::Undecodable},
      {"text, not a PNG", std::vector<std::uint8_t>(40, 'x'), {}, ImageFault::Undecodable},
  };
}

TEST(PngHeaderTest, AcceptsOrRefusesWhatTheHeaderDeclares) {
  for (const HeaderCase& test : HeaderCases()) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(platform::core::CheckPngHeader(test.bytes, test.bound), test.expected);
  }
}

// Each refused case is refused by this system's decoder for the same reason, before it decodes.
// (The accepted ones carry no pixels, so the decoder rightly finds nothing in them.)
TEST(PngHeaderTest, TheDecoderRefusesTheSameBytes) {
  for (const HeaderCase& test : HeaderCases()) {
    if (test.expected == ImageFault::NoFault) continue;
    SCOPED_TRACE(test.name);
    ImageFault fault = ImageFault::NoFault;
    const platform::Image image = platform::DecodeImage(test.bytes, &fault, test.bound);
    EXPECT_EQ(fault, test.expected);
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.pixels.empty());
  }
}

TEST(PngHeaderTest, EveryFaultHasAPhraseOfItsOwn) {
  const ImageFault faults[] = {ImageFault::NoFault,        ImageFault::Missing,
                               ImageFault::NotRegularFile, ImageFault::Unreadable,
                               ImageFault::TooLarge,       ImageFault::Undecodable};
  const std::string unknown = platform::DescribeImageFault(static_cast<ImageFault>(99));
  std::set<std::string> phrases;
  for (const ImageFault fault : faults) {
    const std::string phrase = platform::DescribeImageFault(fault);
    EXPECT_NE(phrase, unknown) << static_cast<int>(fault);
    phrases.insert(phrase);
  }
  EXPECT_EQ(phrases.size(), std::size(faults));
}

}  // namespace
