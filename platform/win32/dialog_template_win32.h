#pragma once

// The in-memory dialog template that DialogBoxIndirectParamW reads (DLGTEMPLATEEX and its
// DLGITEMTEMPLATEEX items), built from a launcher dialog description. The bytes follow the
// layout of Windows' documentation: every item starts on a 4-byte boundary, strings are UTF-16
// and end with a 0 unit, classes are the predefined ordinals. Nothing here makes a window, so
// the layout can be checked byte by byte without a desktop.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::win32 {

// The predefined window classes of dialog items, by their ordinals.
constexpr std::uint16_t DIALOG_CLASS_BUTTON = 0x0080;
constexpr std::uint16_t DIALOG_CLASS_EDIT = 0x0081;
constexpr std::uint16_t DIALOG_CLASS_STATIC = 0x0082;

// One control of a native dialog, in dialog units.
struct NativeDialogItem {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::uint32_t id = 0;
  std::uint16_t classOrdinal = DIALOG_CLASS_STATIC;
  std::string text;
};

// A native dialog: its style, size in dialog units, caption, font and controls. The dialog's own
// position is left at (0, 0): it is centred over its owner once it exists.
struct NativeDialog {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  int width = 0;
  int height = 0;
  std::string caption;
  std::string fontFamily;
  int fontPoints = 0;
  std::vector<NativeDialogItem> items;
};

// The font size a dialog takes when its description gives none (0 or less).
constexpr int DEFAULT_DIALOG_POINTS = 9;

// The native form of a launcher dialog: a captioned modal frame with a system menu and the
// description's font (DS_SETFONT), static texts that show '&' as it is, push buttons that are
// tab stops, the first default button marked BS_DEFPUSHBUTTON and any later one an ordinary push
// button (a dialog has one default), in the description's order, which is also the tab order.
NativeDialog DescribeNativeDialog(const DialogTemplate& dialogTemplate);

// The identifier Enter gives in the native form: the first default button's, IDOK without one.
std::uint16_t DefaultCommand(const DialogTemplate& dialogTemplate);

// The template's bytes. Texts are converted from UTF-8 (what cannot be read becomes U+FFFD) and
// end at their first NUL, which the reader would take for the end of the string; a text whose
// first unit would be 0xFFFF, the mark of an ordinal, starts with U+FFFD instead. Coordinates and
// sizes are held to the 16-bit range the layout has (sizes to 0 and above), the point size to
// 1-255, and at most 65535 items are written.
std::vector<std::uint8_t> BuildDialogTemplate(const NativeDialog& dialog);

}  // namespace platform::win32
