#include "launcher/skin_keyboard.h"

#include "common/launcher_globals.h"
#include "launcher/skin_buttons.h"

void ExposeSkinButtons() {
  std::vector<platform::PaintedButton> buttons;
  for (int row = 0; row < SKIN_BUTTON_COUNT; ++row) {
    const SkinButton& button = g_skinButtons[row];
    // Skin coordinates are the main window's own: the skin fills it from its top-left corner.
    buttons.push_back(
        platform::PaintedButton{static_cast<std::uint16_t>(SKIN_BUTTON_COMMAND_FIRST + row),
                                button.name, SkinButtonRect(button)});
  }
  platform::SetPaintedButtons(g_mainWindow, buttons);
}

bool OnSkinButtonCommand(platform::WPARAM wParam) {
  const int row = platform::LowWord(wParam) - SKIN_BUTTON_COMMAND_FIRST;
  if (row < 0 || row >= SKIN_BUTTON_COUNT) return false;
  const int focused = g_focusedSkinButton;
  switch (static_cast<std::uint16_t>((wParam >> 16) & 0xFFFF)) {
    case platform::BN_CLICKED:
      g_skinButtons[row].action();
      return true;
    case platform::BN_SETFOCUS:
      g_focusedSkinButton = row;
      break;
    case platform::BN_KILLFOCUS:
      // Only the row that has the ring gives it up: a late notice of an earlier focus must not
      // take the ring from the button that has the focus now.
      if (g_focusedSkinButton == row) g_focusedSkinButton = NO_SKIN_BUTTON;
      break;
    default:
      return true;
  }
  if (g_focusedSkinButton != focused) platform::UpdateWindow(g_mainWindow);
  return true;
}
