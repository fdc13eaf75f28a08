#include "platform/core/message_box.h"

namespace platform::core {

LRESULT MessageBoxProcedure(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return 1;
    case WM_COMMAND:
      if (LowWord(wParam) == IDOK || LowWord(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace platform::core
