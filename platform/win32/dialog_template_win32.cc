// The bytes of DLGTEMPLATEEX and DLGITEMTEMPLATEEX, as Windows' documentation lays them out.

#include "platform/win32/dialog_template_win32.h"

#include <algorithm>
#include <string_view>

#include "base/utf_conversion.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {
namespace {

std::int16_t Coordinate(int value) {
  return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

std::int16_t Extent(int value) {
  return static_cast<std::int16_t>(std::clamp(value, 0, 32767));
}

class TemplateWriter {
 public:
  void Word(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void Short(std::int16_t value) { Word(static_cast<std::uint16_t>(value)); }
  void DoubleWord(std::uint32_t value) {
    Word(static_cast<std::uint16_t>(value & 0xFFFF));
    Word(static_cast<std::uint16_t>(value >> 16));
  }
  void Byte(std::uint8_t value) { bytes_.push_back(value); }

  // A string field: its UTF-16 units up to the first NUL, then the terminating 0.
  void Text(std::string_view utf8) {
    std::u16string units;
    Utf8ToUtf16(utf8.substr(0, utf8.find('\0')), units);
    // A string field that starts with 0xFFFF is read as an ordinal, whatever follows.
    if (!units.empty() && units.front() == 0xFFFF) units.front() = 0xFFFD;
    for (char16_t unit : units) Word(static_cast<std::uint16_t>(unit));
    Word(0);
  }

  void AlignToDoubleWord() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }

  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

NativeDialog DescribeNativeDialog(const DialogTemplate& dialogTemplate) {
  NativeDialog dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  dialog.width = dialogTemplate.width;
  dialog.height = dialogTemplate.height;
  dialog.caption = dialogTemplate.caption;
  dialog.fontFamily = dialogTemplate.fontFamily;
  dialog.fontPoints = dialogTemplate.fontPoints;
  bool defaultTaken = false;
  for (const DialogControl& control : dialogTemplate.controls) {
    NativeDialogItem item;
    item.x = control.x;
    item.y = control.y;
    item.width = control.width;
    item.height = control.height;
    item.text = control.text;
    switch (control.kind) {
      case DialogControl::Kind::StaticText:
        item.classOrdinal = DIALOG_CLASS_STATIC;
        item.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
        // Windows' own "no identifier" for a static control.
        item.id = 0xFFFF;
        break;
      case DialogControl::Kind::DefaultButton:
      case DialogControl::Kind::Button: {
        const bool isDefault = control.kind == DialogControl::Kind::DefaultButton && !defaultTaken;
        if (isDefault) defaultTaken = true;
        item.classOrdinal = DIALOG_CLASS_BUTTON;
        item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                     static_cast<std::uint32_t>(isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        item.id = control.id;
        break;
      }
    }
    dialog.items.push_back(std::move(item));
  }
  return dialog;
}

std::uint16_t DefaultCommand(const DialogTemplate& dialogTemplate) {
  for (const DialogControl& control : dialogTemplate.controls) {
    if (control.kind == DialogControl::Kind::DefaultButton) return control.id;
  }
  return IDOK;
}

std::vector<std::uint8_t> BuildDialogTemplate(const NativeDialog& dialog) {
  const std::size_t count = std::min<std::size_t>(dialog.items.size(), 0xFFFF);
  TemplateWriter writer;
  writer.Word(1);        // dlgVer
  writer.Word(0xFFFF);   // signature: the extended form
  writer.DoubleWord(0);  // helpID
  writer.DoubleWord(dialog.exStyle);
  writer.DoubleWord(dialog.style | DS_SETFONT);
  writer.Word(static_cast<std::uint16_t>(count));
  writer.Short(0);
  writer.Short(0);
  writer.Short(Extent(dialog.width));
  writer.Short(Extent(dialog.height));
  writer.Word(0);  // no menu
  writer.Word(0);  // the predefined dialog class
  writer.Text(dialog.caption);
  const int points = dialog.fontPoints > 0 ? dialog.fontPoints : DEFAULT_DIALOG_POINTS;
  writer.Word(static_cast<std::uint16_t>(std::clamp(points, 1, 255)));
  writer.Word(FW_NORMAL);
  writer.Byte(0);  // not italic
  writer.Byte(DEFAULT_CHARSET);
  writer.Text(dialog.fontFamily);
  for (std::size_t i = 0; i < count; ++i) {
    const NativeDialogItem& item = dialog.items[i];
    writer.AlignToDoubleWord();
    writer.DoubleWord(0);  // helpID
    writer.DoubleWord(item.exStyle);
    writer.DoubleWord(item.style);
    writer.Short(Coordinate(item.x));
    writer.Short(Coordinate(item.y));
    writer.Short(Extent(item.width));
    writer.Short(Extent(item.height));
    writer.DoubleWord(item.id);
    writer.Word(0xFFFF);
    writer.Word(item.classOrdinal);
    writer.Text(item.text);
    writer.Word(0);  // no creation data
  }
  return writer.Take();
}

}  // namespace platform::win32
