// The premultiplication that every image backend applies to what its decoder gives: against the
// exact rounded quotient for every pair of 8-bit values, and the channels' places in the word.

#include "platform/core/premultiply.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::core::MultiplyUnit;
using platform::core::PremultipliedArgb;

TEST(PremultiplyTest, MultiplyUnitIsTheNearestQuotientForEveryPair) {
  int wrong = 0;
  for (std::uint32_t a = 0; a <= 255; ++a) {
    for (std::uint32_t b = 0; b <= 255; ++b) {
      // a * b / 255 rounded half up, in integers: no product of two 8-bit values lies exactly
      // halfway, so the direction of a tie never matters.
      const std::uint32_t exact = (2 * a * b + 255) / 510;
      if (MultiplyUnit(a, b) != exact && ++wrong <= 5) {
        ADD_FAILURE() << a << " * " << b << " / 255 gave " << MultiplyUnit(a, b) << ", not "
                      << exact;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PremultiplyTest, PremultipliedArgbPlacesEachChannel) {
  struct Case {
    const char* name;
    std::uint32_t red, green, blue, alpha;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"opaque keeps its colour", 0x12, 0x34, 0x56, 0xFF, 0xFF123456u},
      {"transparent is all zero", 0xFF, 0xFF, 0xFF, 0x00, 0x00000000u},
      {"half white", 0xFF, 0xFF, 0xFF, 0x80, 0x80808080u},
      {"half red only", 0xFF, 0x00, 0x00, 0x80, 0x80800000u},
      {"half blue only", 0x00, 0x00, 0xFF, 0x80, 0x80000080u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PremultipliedArgb(c.red, c.green, c.blue, c.alpha), c.expected) << c.name;
  }
}

}  // namespace
