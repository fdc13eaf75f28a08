/*
 * Exercises CefString and the C-style record functions beside it: conversion between UTF-8, UTF-16
 * and wide text, ownership of a record's buffer, and decimal numbers. The record tests call the
 * cef_string functions directly, where the return value tells a faultless conversion from one with
 * replacements or a refusal. The class tests check the same conversions through CefString and add
 * copying, moving and attaching to a field. Two tables drive parameterised tests, one of
 * ill-formed UTF-8 and one of number texts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/cef_string.h"
#include "engine/cef_string_types.h"

namespace {

TEST(CefStringTest, NonAsciiTextSurvivesEveryConversion) {
  const std::string utf8 = "Грузия 日本 🎮";
  // length() counts UTF-16 units, 12 here, not the 24 bytes of the UTF-8 input.
  const CefString text(utf8);
  // Six Cyrillic letters, a blank, two ideographs, a blank and one surrogate pair.
  EXPECT_EQ(text.length(), 6u + 1u + 2u + 1u + 2u);
  EXPECT_EQ(text.ToString16(), u"Грузия 日本 🎮");
  EXPECT_EQ(text.ToString(), utf8);
  // Where wchar_t has 32 bits the emoji is one wide unit but two UTF-16 units, so copying unit by
  // unit would fail here.
  EXPECT_EQ(text.ToWString(), L"Грузия 日本 🎮");
  EXPECT_EQ(CefString(L"Грузия 日本 🎮").ToString(), utf8);
  EXPECT_EQ(CefString(u"Грузия 日本 🎮").ToString(), utf8);
}

struct IllFormedUtf8 {
  // Becomes part of the test's name, so GoogleTest needs it unique within the table and free of
  // blanks and punctuation.
  const char* label;
  std::string input;
  std::u16string expected;
};

class IllFormedUtf8Test : public testing::TestWithParam<IllFormedUtf8> {};

TEST_P(IllFormedUtf8Test, BecomesReplacementCharacters) {
  const IllFormedUtf8& example = GetParam();
  cef_string_t record{};
  // A result of 0 reports that something was replaced, not that nothing was written: the record
  // still holds the whole text and has to be cleared.
  EXPECT_EQ(cef_string_utf8_to_utf16(example.input.data(), example.input.size(), &record), 0);
  EXPECT_EQ(std::u16string(record.str, record.length), example.expected);
  cef_string_utf16_clear(&record);
  EXPECT_EQ(CefString(example.input).ToString16(), example.expected);
}

// A cut-off but otherwise valid sequence gives one U+FFFD, so E6 97 at the end becomes a single
// one. A byte that cannot continue the sequence starts afresh: 80 may not follow E0, so E0 80 AF
// gives three, one for each byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, IllFormedUtf8Test,
    testing::Values(IllFormedUtf8{"StrayContinuation", "a\x80z", u"a\uFFFDz"},
                    IllFormedUtf8{"NeverALead", "\xFF\xC0\xF5", u"\uFFFD\uFFFD\uFFFD"},
                    IllFormedUtf8{"TruncatedAtEnd", "ab\xE6\x97", u"ab\uFFFD"},
                    IllFormedUtf8{"TruncatedBeforeAscii", "\xF0\x9F\x8Eok", u"\uFFFDok"},
                    IllFormedUtf8{"Overlong", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                    IllFormedUtf8{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    IllFormedUtf8{"AboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    IllFormedUtf8{"TruncatedAfterValid", "\xC3\xA9\xC3", u"\u00E9\uFFFD"}),
    [](const testing::TestParamInfo<IllFormedUtf8>& info) { return info.param.label; });

TEST(CefStringTest, WellFormedConversionsReportSuccess) {
  const std::string utf8 = "Ж🎮";
  cef_string_t wide{};
  EXPECT_EQ(cef_string_utf8_to_utf16(utf8.data(), utf8.size(), &wide), 1);
  cef_string_utf8_t narrow{};
  EXPECT_EQ(cef_string_utf16_to_utf8(wide.str, wide.length, &narrow), 1);
  EXPECT_EQ(std::string(narrow.str, narrow.length), utf8);
  cef_string_utf16_clear(&wide);
  cef_string_utf8_clear(&narrow);
  EXPECT_EQ(wide.str, nullptr);
  EXPECT_EQ(narrow.str, nullptr);
}

TEST(CefStringTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  // The two halves of one surrogate pair, parted by a letter: the high half has no low half after
  // it and the low half no high half before it, so each is replaced alone.
  const std::u16string units = {u'a', char16_t{0xD83C}, u'b', char16_t{0xDFAE}};
  cef_string_utf8_t narrow{};
  EXPECT_EQ(cef_string_utf16_to_utf8(units.data(), units.size(), &narrow), 0);
  EXPECT_EQ(std::string(narrow.str, narrow.length),
            "a\uFFFD"
            "b\uFFFD");
  cef_string_utf8_clear(&narrow);
  EXPECT_EQ(CefString(units).ToWString(), L"a\uFFFDb\uFFFD");
}

TEST(CefStringTest, NullInputWithLengthIsRefusedAndLeavesTheRecordEmpty) {
  cef_string_t record{};
  // Gives the refusal something to drop; with an empty record, a function that left it untouched
  // would pass as well.
  cef_string_utf16_set(u"old", 3, &record, 1);
  EXPECT_EQ(cef_string_utf8_to_utf16(nullptr, 4, &record), 0);
  EXPECT_EQ(record.length, 0u);
  EXPECT_EQ(record.str, nullptr);
}

// A global because the record's dtor is a plain function pointer, which cannot carry a counter of
// its own. The test sets it to zero before counting.
int g_freedBuffers = 0;
// Only counts: the buffer it is given is a local array, which must not be freed.
void CountingFree(char16_t*) {
  ++g_freedBuffers;
}

TEST(CefStringTest, SetCopiesOrBorrowsAndClearFreesOnlyWhatTheRecordOwns) {
  char16_t buffer[] = u"borrowed";
  cef_string_t record{};
  // With 0 as the last argument the record borrows: it points at the caller's buffer and has no
  // dtor, so clearing it leaves the text alone. With 1, below, it takes a copy.
  ASSERT_EQ(cef_string_utf16_set(buffer, 8, &record, 0), 1);
  EXPECT_EQ(record.str, buffer);
  EXPECT_EQ(record.dtor, nullptr);
  cef_string_utf16_clear(&record);
  EXPECT_EQ(std::u16string(buffer), u"borrowed");

  ASSERT_EQ(cef_string_utf16_set(buffer, 8, &record, 1), 1);
  EXPECT_NE(record.str, buffer);
  buffer[0] = u'X';
  EXPECT_EQ(std::u16string(record.str, record.length), u"borrowed");
  EXPECT_EQ(record.str[record.length], u'\0');

  // Setting a record from its own text keeps the text.
  ASSERT_EQ(cef_string_utf16_set(record.str + 2, 3, &record, 1), 1);
  // The source lay inside the buffer being replaced, so it must be copied before that buffer is
  // freed. Characters 2 to 4 of "borrowed" are "rro".
  EXPECT_EQ(std::u16string(record.str, record.length), u"rro");
  cef_string_utf16_clear(&record);

  g_freedBuffers = 0;
  // Built by hand to own its buffer through CountingFree, so setting new text must call that
  // exactly once. The later clear concerns the copy of "new".
  record = cef_string_t{buffer, 8, CountingFree};
  cef_string_utf16_set(u"new", 3, &record, 1);
  EXPECT_EQ(g_freedBuffers, 1);
  cef_string_utf16_clear(&record);
}

TEST(CefStringTest, AttachedStringWritesIntoItsField) {
  cef_string_t field{};
  {
    CefString attached(&field);
    attached = "Грузия";
    EXPECT_EQ(attached.ToString(), "Грузия");
  }
  // The field keeps its text after the attached string is gone, and owns it.
  EXPECT_EQ(std::u16string(field.str, field.length), u"Грузия");
  EXPECT_NE(field.dtor, nullptr);

  // The pointer to const selects copying instead of attaching, so writing "other" into the field
  // does not reach the copy.
  const cef_string_t& readOnly = field;
  CefString copy(&readOnly);
  CefString attached(&field);
  attached = "other";
  EXPECT_EQ(copy.ToString(), "Грузия");

  // Moving from an attached string neither empties the field nor detaches the source: clear()
  // through it still reaches the field.
  CefString moved(std::move(attached));
  EXPECT_EQ(moved.ToString(), "other");
  EXPECT_EQ(std::u16string(field.str, field.length), u"other");
  attached.clear();
  EXPECT_EQ(field.length, 0u);
  cef_string_utf16_clear(&field);
}

TEST(CefStringTest, CopiesAndMovesKeepTheirOwnText) {
  CefString original("first");
  CefString copy(original);
  original = "second";
  EXPECT_EQ(copy.ToString(), "first");

  CefString moved(std::move(original));
  EXPECT_EQ(moved.ToString(), "second");
  copy = std::move(moved);
  EXPECT_EQ(copy.ToString(), "second");
  // Self-assignment must not free the text before reading it.
  copy = copy;
  EXPECT_EQ(copy.ToString(), "second");
  EXPECT_TRUE(CefString().empty());
  // The cast picks one constructor; a bare nullptr would fit several pointer types.
  EXPECT_EQ(CefString(static_cast<const char*>(nullptr)).length(), 0u);
  EXPECT_EQ(CefString("").c_str()[0], u'\0');
}

struct NumberExample {
  const char* text;
  std::int32_t expected;
};

class ToInt32Test : public testing::TestWithParam<NumberExample> {};

TEST_P(ToInt32Test, ReadsTheLeadingNumberLikeStrtol) {
  EXPECT_EQ(CefString(GetParam().text).ToInt32(), GetParam().expected);
}

// Out-of-range numbers stop at the nearest limit, so 2147483648 reads as 2147483647, and so does a
// text too long even for 64 bits. A sign counts only directly before a digit, hence 0 for "- 1"
// and "--1".
INSTANTIATE_TEST_SUITE_P(
    Cases, ToInt32Test,
    testing::Values(NumberExample{"", 0}, NumberExample{"123", 123}, NumberExample{"42abc", 42},
                    NumberExample{"abc", 0}, NumberExample{" \t\n 17", 17}, NumberExample{"+8", 8},
                    NumberExample{"-1", -1}, NumberExample{"- 1", 0}, NumberExample{"--1", 0},
                    NumberExample{"1 2", 1}, NumberExample{"2147483647", 2147483647},
                    NumberExample{"2147483648", 2147483647},
                    NumberExample{"99999999999999999999999", 2147483647},
                    NumberExample{"-2147483648", -2147483647 - 1},
                    NumberExample{"-2147483649", -2147483647 - 1}, NumberExample{"007", 7}));

TEST(CefStringTest, FromIntWritesPlainDecimal) {
  EXPECT_EQ(CefString::FromInt(0).ToString(), "0");
  EXPECT_EQ(CefString::FromInt(-105).ToString(), "-105");
  EXPECT_EQ(CefString::FromInt(4294967295).ToString(), "4294967295");
  // INT64_MIN has no positive counterpart in 64 bits, so writing a minus and then negating the
  // value would overflow.
  EXPECT_EQ(CefString::FromInt(INT64_MIN).ToString(), "-9223372036854775808");
}

}  // namespace
