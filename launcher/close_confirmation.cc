#include "launcher/close_confirmation.h"

#include <cstdio>
#include <string>

#include "common/launcher_globals.h"
#include "download/running_downloads.h"

namespace {

// The question, in dialog units, in the About dialog's face: the desktop's sans-serif, whose
// Chinese glyphs fontconfig takes from the CJK fonts that the set-up installs.
platform::DialogTemplate CloseQuestion(std::size_t running) {
  platform::DialogTemplate dialog;
  dialog.caption = g_windowTitle;
  dialog.fontFamily = "Sans";
  dialog.fontPoints = 9;
  dialog.width = 200;
  dialog.height = 62;
  using Kind = platform::DialogControl::Kind;
  dialog.controls = {
      {Kind::StaticText, 0,
       "还有 " + std::to_string(running) +
           " 个下载没有完成。\n现在关闭会中断下载，已下载的部分保留为 .part 文件。",
       8, 8, 184, 26},
      {Kind::DefaultButton, platform::IDCANCEL, "继续下载", 84, 42, 52, 14},
      {Kind::Button, IDC_CLOSE_ANYWAY, "关闭", 140, 42, 52, 14},
  };
  return dialog;
}

}  // namespace

bool ConfirmCloseWhileDownloading(platform::Window owner) {
  const std::size_t running = RunningDownloads().size();
  if (running == 0) return true;
  const platform::LRESULT answer =
      platform::DialogBox(CloseQuestion(running), owner, CloseConfirmationProc, 0);
  if (answer == -1) {
    std::fputs("velk-launcher: the close question could not be shown; staying open\n", stderr);
  }
  // The -1 of a dialog that could not be shown differs from the close command, so it too means
  // staying open.
  return answer == IDC_CLOSE_ANYWAY;
}

platform::LRESULT CloseConfirmationProc(platform::Window dialog, std::uint32_t message,
                                        platform::WPARAM wParam, platform::LPARAM) {
  switch (message) {
    case platform::WM_INITDIALOG:
      return 1;
    case platform::WM_COMMAND: {
      const std::uint16_t command = platform::LowWord(wParam);
      if (command == IDC_CLOSE_ANYWAY || command == platform::IDCANCEL ||
          command == platform::IDOK) {
        // Enter answers as the default button does: keep downloading.
        platform::EndDialog(dialog,
                            command == IDC_CLOSE_ANYWAY ? IDC_CLOSE_ANYWAY : platform::IDCANCEL);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}
