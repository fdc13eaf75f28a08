/*
 * Checks the ownership rules of the settings and window records: new ones start out empty,
 * destruction frees their strings, and copies share no buffers. Strings made by CountedString
 * carry CountingFree as their release function, so g_freed shows how many of these buffers were
 * released. Buffers that CefString allocates are not counted, which is why a test resets the
 * counter and plants counted strings just before the step it measures.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/cef_browser_settings.h"
#include "engine/cef_settings.h"
#include "engine/cef_string.h"
#include "engine/cef_window_info.h"

namespace {

// Counts the string buffers freed through it, to see that records free what they own.
int g_freed = 0;
// Uses delete[] to match the new[] in CountedString, so it must not be attached to a buffer
// allocated any other way.
void CountingFree(char16_t* text) {
  ++g_freed;
  delete[] text;
}

// A string buffer that reports its release.
cef_string_t CountedString(const char16_t* text, std::size_t length) {
  auto* buffer = new char16_t[length];
  std::copy(text, text + length, buffer);
  // The release function travels with the buffer, so whoever clears the string frees it the right
  // way. The text is stored without a terminating zero, and only the length marks its end.
  return cef_string_t{buffer, length, CountingFree};
}

TEST(RecordsTest, NewRecordsAreZeroExceptTheirSizeValue) {
  const CefSettings settings;
  EXPECT_EQ(settings.size, 104u);
  EXPECT_FALSE(settings.multi_threaded_message_loop);
  EXPECT_EQ(settings.cache_path.length, 0u);
  EXPECT_EQ(settings.log_severity, 0);
  EXPECT_EQ(settings.graphics_implementation, 0);
  EXPECT_EQ(settings.local_storage_quota, 0u);

  const CefBrowserSettings browserSettings;
  EXPECT_EQ(browserSettings.size, 164u);
  EXPECT_FALSE(browserSettings.developer_tools_disabled);
  EXPECT_EQ(browserSettings.default_encoding.str, nullptr);

  const CefWindowInfo windowInfo;
  EXPECT_EQ(windowInfo.style, 0u);
  EXPECT_EQ(windowInfo.parent_window, platform::NO_WINDOW);
  EXPECT_EQ(windowInfo.window_name.str, nullptr);
  EXPECT_EQ(windowInfo.window, platform::NO_WINDOW);
}

TEST(RecordsTest, DestructionFreesEveryOwnedString) {
  g_freed = 0;
  {
    CefSettings settings;
    settings.cache_path = CountedString(u"cache", 5);
    settings.user_agent = CountedString(u"agent", 5);
    settings.product_version = CountedString(u"1.0", 3);
    settings.locale = CountedString(u"ka", 2);
    settings.log_file = CountedString(u"log", 3);
    settings.javascript_flags = CountedString(u"--x", 3);
  }
  EXPECT_EQ(g_freed, 6);

  // Two strings in the browser settings and one in the window info make the three frees expected
  // below.
  g_freed = 0;
  {
    CefBrowserSettings settings;
    settings.default_encoding = CountedString(u"utf-8", 5);
    settings.user_style_sheet_location = CountedString(u"a.css", 5);
    CefWindowInfo windowInfo;
    windowInfo.window_name = CountedString(u"name", 4);
  }
  EXPECT_EQ(g_freed, 3);
}

TEST(RecordsTest, CopiesAreDeepAndIndependent) {
  CefSettings original;
  CefString(&original.user_agent) = "Грузия agent";
  original.local_storage_quota = 4294967295u;
  original.log_severity = LOG_SEVERITY_DISABLE;

  CefSettings copy(original);
  EXPECT_NE(copy.user_agent.str, original.user_agent.str);
  EXPECT_EQ(CefString(&copy.user_agent).ToString(), "Грузия agent");
  EXPECT_EQ(copy.local_storage_quota, 4294967295u);
  EXPECT_EQ(copy.log_severity, LOG_SEVERITY_DISABLE);

  CefString(&original.user_agent) = "changed";
  EXPECT_EQ(CefString(&copy.user_agent).ToString(), "Грузия agent");

  // Assignment frees what the target held and copies again.
  g_freed = 0;
  // The locale is still empty at this point, so overwriting the raw struct leaks nothing. It
  // becomes the only counted buffer in the target, hence exactly one free on assignment.
  copy.locale = CountedString(u"ka", 2);
  copy = original;
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(CefString(&copy.user_agent).ToString(), "changed");
  EXPECT_EQ(copy.locale.length, 0u);
  // Self-assignment must not free the strings before they have been copied, or the text would be
  // lost.
  copy = copy;
  EXPECT_EQ(CefString(&copy.user_agent).ToString(), "changed");

  // A copy of a plain C record leaves the C record's strings with their owner.
  cef_window_info_t plain{};
  plain.style = 0x56010000u;
  plain.window_name = CountedString(u"plain", 5);
  g_freed = 0;
  {
    CefWindowInfo fromPlain(plain);
    EXPECT_EQ(CefString(&fromPlain.window_name).ToString(), "plain");
  }
  // The copy has freed its own buffer, which is not counted. One free here would mean it had taken
  // over the buffer of the plain record.
  EXPECT_EQ(g_freed, 0);
  EXPECT_EQ(plain.style, 0x56010000u);
  // The C record has no destructor, so its string is cleared by hand.
  cef_string_utf16_clear(&plain.window_name);
  EXPECT_EQ(g_freed, 1);
}

}  // namespace
