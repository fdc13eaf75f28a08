// The checks of switch values that end up in HTTP headers.

#include "host/switch_value_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SwitchValueChecksTest, ALocaleIsALanguageTagOrALocaleName) {
  struct Case {
    std::string value;
    bool accepted;
  };
  // Values with a NUL inside are built with an explicit length, since a plain literal would end at
  // the NUL and pass as "en". The last case is exactly 64 bytes long, so its 61-letter subtag is
  // what gets it refused, not its total length.
  const Case cases[] = {
      {"en", true},
      {"en-US", true},
      {"de_DE.UTF-8", true},
      {"sr_RS@latin", true},
      {"zh-Hans-CN", true},
      {"zh_CN.GB18030", true},
      {"de-DE-1996", true},
      {"ast_ES.ISO-8859-15@euro", true},
      {"C", false},
      {"POSIX", false},
      {"C.UTF-8", false},
      {"", false},
      {"e", false},
      {"english", false},
      {"12-US", false},
      {"en--US", false},
      {"en-", false},
      {"-en", false},
      {"en-toolongsubtag", false},
      {"en.", false},
      {"en@", false},
      {"en-US\r\nX-Injected: 1", false},
      {"en-US\n", false},
      {"en US", false},
      {"en;q=1", false},
      {"en,de", false},
      {"Грузия", false},
      {std::string("en\0US", 5), false},
      {"en-" + std::string(61, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLocaleName(c.value), c.accepted) << c.value;
  // The longest accepted name: sixty-four bytes.
  std::string longest = "en";
  while (longest.size() + 9 <= 64) longest += "-abcdefgh";
  // The loop stops at 2 + 6 * 9 = 56 bytes, and a dash with seven letters makes 64. One more
  // letter gives a subtag of eight, a length accepted above, so only the total length can refuse
  // it.
  longest += "-" + std::string(64 - longest.size() - 1, 'a');
  ASSERT_EQ(longest.size(), 64u);
  EXPECT_TRUE(IsLocaleName(longest));
  EXPECT_FALSE(IsLocaleName(longest + "a"));
}

TEST(SwitchValueChecksTest, HeaderTextHoldsNoControlCharacters) {
  struct Case {
    std::string value;
    bool accepted;
  };
  // The characters U+0080 to U+009F are controls too, written in UTF-8 as C2 80 to C2 9F, while C2
  // A0 is accepted. Bytes cannot be judged one at a time, since "文" contains 96 and 87 and must
  // pass.
  const Case cases[] = {
      {"Mozilla/5.0 (X11; Linux x86_64) Velk/1.0", true},
      {"Velk 7 (中文; café)", true},
      {"", true},
      {"a\rb", false},
      {"a\nb", false},
      {"tab\there", false},
      {std::string("nul\0", 4), false},
      {"del\x7f", false},
      {"c1\xc2\x85", false},
      {"c1\xc2\x9f", false},
      {"nbsp\xc2\xa0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasNoControlCharacters(c.value), c.accepted) << c.value;
}

}  // namespace
