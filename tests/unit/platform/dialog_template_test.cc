// The bytes that DialogBoxIndirectParamW reads, read back the way Windows' documentation lays
// out DLGTEMPLATEEX and DLGITEMTEMPLATEEX: a reader that follows the layout must land exactly on
// the end of the template, with every field where the launcher's description put it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/dialog_template_win32.h"
#include "platform/win32/windows_api.h"

namespace {

using platform::DialogControl;
using platform::DialogTemplate;
using Kind = platform::DialogControl::Kind;
namespace win32 = platform::win32;

struct ReadItem {
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t id = 0;
  std::uint16_t classOrdinal = 0;
  std::u16string text;
  // Distance from the template's first byte to the item's own first byte, taken after the padding,
  // so a test can check that it is a multiple of 4.
  std::size_t offset = 0;
};

// The help identifier, position, menu and window class have no field here, because Read checks on
// the spot that they are zero.
struct ReadTemplate {
  std::uint16_t version = 0, signature = 0;
  std::uint32_t exStyle = 0, style = 0;
  std::uint16_t count = 0;
  std::int16_t cx = 0, cy = 0;
  std::u16string caption;
  std::uint16_t points = 0, weight = 0;
  std::uint8_t italic = 0, charset = 0;
  std::u16string face;
  std::vector<ReadItem> items;
  // Where the reader stopped.
  std::size_t end = 0;
};

// A reader of the documented layout, which fails the test on any field it cannot read.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  // Joins two bytes with the low one first, so 0x34 0x12 gives 0x1234. When fewer than two bytes
  // are left it records a failure, returns 0 and does not move, so the test goes on without
  // reading outside the vector.
  std::uint16_t Word() {
    EXPECT_LE(at_ + 2, bytes_.size()) << "the template ends inside a field";
    if (at_ + 2 > bytes_.size()) return 0;
    const auto value = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return value;
  }
  // Takes the same 16 bits as signed: 0x8000 reads as -32768.
  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
  // The low word is read in a statement of its own because C++ does not fix the order in which the
  // operands of | are evaluated, and two Word() calls in one expression could swap the halves.
  std::uint32_t DoubleWord() {
    const std::uint32_t low = Word();
    return low | (static_cast<std::uint32_t>(Word()) << 16);
  }
  std::uint8_t Byte() {
    EXPECT_LT(at_, bytes_.size());
    return at_ < bytes_.size() ? bytes_[at_++] : 0;
  }
  // A string field that is no ordinal.
  std::u16string Text() {
    std::u16string text;
    while (at_ < bytes_.size()) {
      const std::uint16_t unit = Word();
      if (unit == 0) return text;
      text.push_back(static_cast<char16_t>(unit));
    }
    // Reached when the bytes run out at a whole unit with no terminator. If a single byte is left
    // over, Word() records the failure instead and its 0 ends the string.
    ADD_FAILURE() << "a string runs past the template's end";
    return text;
  }
  // Padding is counted from the template's start, since at_ is an index into the bytes: from 78 it
  // takes two zero bytes and stops at 80.
  void Align() {
    while (at_ % 4 != 0) {
      EXPECT_EQ(Byte(), 0) << "padding holds a byte";
    }
  }
  std::size_t At() const { return at_; }

 private:
  // Only a reference is kept, so the vector must outlive the reader.
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// Each call on the reader moves its position, so the order of these statements is the layout
// itself, and swapping two of them shifts what follows. The checks are EXPECT rather than ASSERT
// because an ASSERT can only be used in a function that returns void.
ReadTemplate Read(const std::vector<std::uint8_t>& bytes) {
  Reader reader(bytes);
  ReadTemplate read;
  read.version = reader.Word();
  read.signature = reader.Word();
  EXPECT_EQ(reader.DoubleWord(), 0u) << "helpID";
  read.exStyle = reader.DoubleWord();
  read.style = reader.DoubleWord();
  read.count = reader.Word();
  EXPECT_EQ(reader.Short(), 0) << "x";
  EXPECT_EQ(reader.Short(), 0) << "y";
  read.cx = reader.Short();
  read.cy = reader.Short();
  // A single zero word stands for no menu, and the next one for the default dialog class. Any
  // other value would begin an ordinal or a string, which this reader does not follow.
  EXPECT_EQ(reader.Word(), 0) << "menu";
  EXPECT_EQ(reader.Word(), 0) << "window class";
  read.caption = reader.Text();
  // The font fields exist in a template only when its style has DS_SETFONT. They are read here
  // without looking at the style, so the reader suits only templates that carry a font.
  read.points = reader.Word();
  read.weight = reader.Word();
  read.italic = reader.Byte();
  read.charset = reader.Byte();
  read.face = reader.Text();
  for (std::uint16_t i = 0; i < read.count; ++i) {
    // Padding is skipped before an item and not after it, so the position after the last item can
    // be compared directly with the number of bytes.
    reader.Align();
    ReadItem item;
    item.offset = reader.At();
    EXPECT_EQ(reader.DoubleWord(), 0u) << "item helpID";
    EXPECT_EQ(reader.DoubleWord(), 0u) << "item exStyle";
    item.style = reader.DoubleWord();
    item.x = reader.Short();
    item.y = reader.Short();
    item.cx = reader.Short();
    item.cy = reader.Short();
    item.id = reader.DoubleWord();
    // 0xFFFF in place of a first character says that the next word is a predefined class number
    // and not the start of a class name.
    EXPECT_EQ(reader.Word(), 0xFFFF) << "the class is an ordinal";
    item.classOrdinal = reader.Word();
    item.text = reader.Text();
    // A zero size means no creation data follows, so the item ends with this word.
    EXPECT_EQ(reader.Word(), 0) << "creation data";
    read.items.push_back(item);
  }
  read.end = reader.At();
  return read;
}

// Runs both steps, description and then bytes, so the tests see their combined result and do not
// tell which of the two adjusted a value.
std::vector<std::uint8_t> Build(const DialogTemplate& dialogTemplate) {
  return win32::BuildDialogTemplate(win32::DescribeNativeDialog(dialogTemplate));
}

// The strings make padding necessary. The caption's 7 units and terminator end at byte 46 and the
// font's name at 78, so the first item starts at 80. It ends at 132, already aligned; the second
// ends at 174, so the third starts at 176 and the template ends at 212.
DialogTemplate AboutLike() {
  DialogTemplate dialog;
  dialog.caption = "关于 velk";
  dialog.fontFamily = "MS Shell Dlg";
  dialog.fontPoints = 9;
  dialog.width = 170;
  dialog.height = 62;
  dialog.controls = {
      {Kind::StaticText, 0, "velk，1.0 版", 42, 14, 114, 8},
      {Kind::StaticText, 0, "A & B", 42, 26, 114, 8},
      {Kind::DefaultButton, IDOK, "确定", 113, 41, 50, 14},
  };
  return dialog;
}

TEST(DialogTemplateTest, HeaderItemsAndStringsAreWhereTheLayoutPutsThem) {
  const std::vector<std::uint8_t> bytes = Build(AboutLike());
  const ReadTemplate read = Read(bytes);
  EXPECT_EQ(read.end, bytes.size()) << "the reader must end on the template's last byte";
  EXPECT_EQ(read.version, 1);
  EXPECT_EQ(read.signature, 0xFFFF);
  EXPECT_EQ(read.exStyle, 0u);
  // Compared as a mask, so further style bits are allowed.
  const std::uint32_t wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  EXPECT_EQ(read.style & wanted, wanted);
  EXPECT_EQ(read.style & WS_VISIBLE, 0u) << "the dialog shows once it is centred";
  EXPECT_EQ(read.cx, 170);
  EXPECT_EQ(read.cy, 62);
  EXPECT_EQ(read.caption, u"关于 velk");
  EXPECT_EQ(read.points, 9);
  EXPECT_EQ(read.weight, FW_NORMAL);
  EXPECT_EQ(read.italic, 0);
  EXPECT_EQ(read.charset, DEFAULT_CHARSET);
  EXPECT_EQ(read.face, u"MS Shell Dlg");
  // An ASSERT, because the lines below index the items and must not run when some are absent.
  ASSERT_EQ(read.items.size(), 3u);

  const ReadItem& first = read.items[0];
  EXPECT_EQ(first.classOrdinal, win32::DIALOG_CLASS_STATIC);
  EXPECT_EQ(first.text, u"velk，1.0 版");
  EXPECT_EQ(first.x, 42);
  EXPECT_EQ(first.y, 14);
  EXPECT_EQ(first.cx, 114);
  EXPECT_EQ(first.cy, 8);
  // The description gives this text the identifier 0, and it is written as 0xFFFF in the low word
  // with the high word zero.
  EXPECT_EQ(first.id, 0xFFFFu);
  EXPECT_EQ(first.style & (WS_CHILD | WS_VISIBLE),
            static_cast<std::uint32_t>(WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(first.style & WS_TABSTOP, 0u);
  // "A & B" shows its ampersand instead of underlining the space.
  EXPECT_NE(read.items[1].style & SS_NOPREFIX, 0u);

  const ReadItem& button = read.items[2];
  EXPECT_EQ(button.classOrdinal, win32::DIALOG_CLASS_BUTTON);
  EXPECT_EQ(button.id, static_cast<std::uint32_t>(IDOK));
  EXPECT_EQ(button.text, u"确定");
  // The low four bits of a button's style hold its type as a number, not as separate flags, so
  // they are compared as a whole.
  EXPECT_EQ(button.style & 0xF, static_cast<std::uint32_t>(BS_DEFPUSHBUTTON));
  EXPECT_NE(button.style & WS_TABSTOP, 0u);
  for (const ReadItem& item : read.items) EXPECT_EQ(item.offset % 4, 0u);
}

// Texts that would throw a reader off the layout, and descriptions outside its ranges.
TEST(DialogTemplateTest, FieldsOutsideTheLayoutsRangesAreHeldInsideThem) {
  struct Case {
    const char* what;
    std::string caption;
    std::string text;
    int x, width, points;
    std::u16string wantedCaption;
    std::u16string wantedText;
    std::int16_t wantedX, wantedWidth;
    std::uint16_t wantedPoints;
  };
  // The strings with a NUL are built with an explicit length, since a plain literal would stop at
  // the NUL. The numbers tell holding from wrapping: cut to 16 bits, 70000 would become 4464 and
  // -40000 would become 25536. The caption "abc" makes the font's name end at byte 58, so two
  // bytes of padding come before the first item, where "ab" would need none.
  const Case cases[] = {
      {"a NUL ends the text, and the next field follows it", std::string("ab\0cd", 5),
       std::string("x\0y", 3), 1, 2, 9, u"ab", u"x", 1, 2, 9},
      {"U+FFFF first would mark an ordinal", "\xEF\xBF\xBFz", "\xEF\xBF\xBF", 0, 1, 9, u"\uFFFDz",
       u"\uFFFD", 0, 1, 9},
      {"U+FFFF later is text", "z\xEF\xBF\xBF", "ok", 0, 1, 9, u"z\uFFFF", u"ok", 0, 1, 9},
      {"ill-formed UTF-8 reads as U+FFFD", "\xC3",
       "a\xFF"
       "b",
       0, 1, 9, u"\uFFFD", u"a\uFFFDb", 0, 1, 9},
      {"an odd caption keeps the items aligned", "abc", "", 0, 1, 9, u"abc", u"", 0, 1, 9},
      {"coordinates and sizes fit 16 bits; sizes are not negative", "c", "t", -40000, -5, 9, u"c",
       u"t", -32768, 0, 9},
      {"large values stop at the top of the range", "c", "t", 70000, 70000, 400, u"c", u"t", 32767,
       32767, 255},
      {"no font size takes the default", "c", "t", 0, 1, 0, u"c", u"t", 0, 1,
       static_cast<std::uint16_t>(win32::DEFAULT_DIALOG_POINTS)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogTemplate dialog;
    dialog.caption = c.caption;
    dialog.fontFamily = "Tahoma";
    dialog.fontPoints = c.points;
    dialog.width = 100;
    dialog.height = 50;
    dialog.controls = {{Kind::Button, 7, c.text, c.x, 0, c.width, 10},
                       {Kind::StaticText, 0, "after", 1, 2, 3, 4}};
    const std::vector<std::uint8_t> bytes = Build(dialog);
    const ReadTemplate read = Read(bytes);
    // A string or a number written with the wrong size shifts what comes after it, and this
    // comparison helps to catch that even where the single fields happen to match.
    EXPECT_EQ(read.end, bytes.size());
    EXPECT_EQ(read.caption, c.wantedCaption);
    EXPECT_EQ(read.points, c.wantedPoints);
    EXPECT_EQ(read.face, u"Tahoma");
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0].text, c.wantedText);
    EXPECT_EQ(read.items[0].x, c.wantedX);
    EXPECT_EQ(read.items[0].cx, c.wantedWidth);
    EXPECT_EQ(read.items[0].id, 7u);
    // The item after the odd field is intact.
    EXPECT_EQ(read.items[1].text, u"after");
    EXPECT_EQ(read.items[1].x, 1);
    EXPECT_EQ(read.items[1].cy, 4);
  }
}

TEST(DialogTemplateTest, OneDefaultButtonAndWhatEnterGives) {
  struct Case {
    const char* what;
    std::vector<DialogControl> controls;
    std::vector<std::uint32_t> wantedKinds;  // BS_ of each button, in order
    std::uint16_t wantedEnter;
  };
  const Case cases[] = {
      {"no default button: Enter gives IDOK",
       {{Kind::Button, 10, "a", 0, 0, 1, 1}, {Kind::Button, 11, "b", 0, 0, 1, 1}},
       {BS_PUSHBUTTON, BS_PUSHBUTTON},
       IDOK},
      {"the default button's identifier",
       {{Kind::Button, 10, "a", 0, 0, 1, 1}, {Kind::DefaultButton, 12, "b", 0, 0, 1, 1}},
       {BS_PUSHBUTTON, BS_DEFPUSHBUTTON},
       12},
      {"two default buttons: the first is the dialog's default",
       {{Kind::DefaultButton, 21, "a", 0, 0, 1, 1}, {Kind::DefaultButton, 22, "b", 0, 0, 1, 1}},
       {BS_DEFPUSHBUTTON, BS_PUSHBUTTON},
       21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogTemplate dialog;
    dialog.controls = c.controls;
    const ReadTemplate read = Read(Build(dialog));
    // Guards the indexing below, which walks both lists with one index.
    ASSERT_EQ(read.items.size(), c.wantedKinds.size());
    for (std::size_t i = 0; i < c.wantedKinds.size(); ++i) {
      EXPECT_EQ(read.items[i].style & 0xF, c.wantedKinds[i]) << "button " << i;
      EXPECT_NE(read.items[i].style & WS_TABSTOP, 0u);
    }
    // DefaultCommand works from the description and not from the bytes, so this checks that its
    // answer agrees with the styles just read: with two default buttons, 21 is both the one drawn
    // as default and the one Enter gives.
    EXPECT_EQ(win32::DefaultCommand(dialog), c.wantedEnter);
  }
}

// The caption "x" and the font "Tahoma" end at byte 54, which is not a multiple of 4. With no item
// to align, the template must stop there: padding up to 56 would make the sizes differ.
TEST(DialogTemplateTest, ADialogWithoutControlsEndsAfterItsFont) {
  DialogTemplate dialog;
  dialog.caption = "x";
  dialog.fontFamily = "Tahoma";
  const std::vector<std::uint8_t> bytes = Build(dialog);
  const ReadTemplate read = Read(bytes);
  EXPECT_EQ(read.count, 0);
  EXPECT_EQ(read.end, bytes.size());
}

}  // namespace
