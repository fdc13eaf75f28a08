/*
 * Shows the About dialog and waits for it. DialogBox returns once AboutDialogProc has ended the
 * dialog; which button did so makes no difference. A failure costs only a line on standard error.
 */
#include "launcher/about_dialog.h"

#include <cstdio>

#include "common/resources.h"

void RunAboutDialog(platform::Window owner) {
  const platform::DialogTemplate* dialog = LoadResourceDialog(IDD_ABOUTBOX);
  // The null test must come first, because the call dereferences the template.
  if (dialog == nullptr || platform::DialogBox(*dialog, owner, AboutDialogProc, 0) == -1) {
    std::fputs("velk-launcher: the About dialog could not be shown\n", stderr);
  }
}

platform::LRESULT AboutDialogProc(platform::Window dialog, std::uint32_t message,
                                  platform::WPARAM wParam, platform::LPARAM) {
  switch (message) {
    case platform::WM_INITDIALOG:
      return 1;
    case platform::WM_COMMAND: {
      const std::uint16_t command = platform::LowWord(wParam);
      if (command == platform::IDOK || command == platform::IDCANCEL) {
        platform::EndDialog(dialog, command);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}
