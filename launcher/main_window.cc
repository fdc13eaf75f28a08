#include "launcher/main_window.h"

#include "common/commands.h"
#include "common/launcher_globals.h"
#include "common/resources.h"
#include "host/browser_host.h"
#include "launcher/about_dialog.h"
#include "launcher/close_confirmation.h"
#include "launcher/skin.h"
#include "launcher/skin_input.h"
#include "launcher/skin_keyboard.h"

using namespace platform;

void RegisterMainWindowClass() {
  WindowClass windowClass;
  windowClass.name = g_windowClassName;
  windowClass.procedure = MainWindowProc;
  windowClass.largeIcon = LoadResourceIcon(IDI_VELK);
  windowClass.smallIcon = LoadResourceIcon(IDI_SMALL);
  windowClass.cursor = Cursor::Arrow;
  windowClass.hasMenu = !LoadResourceMenu(IDC_VELK).empty();
  RegisterWindowClass(windowClass);
}

bool CreateMainWindow(ShowCommand show) {
  const Point origin = CentreOnPrimaryScreen(g_skinWidth, g_skinHeight);
  const Window window =
      CreateTopLevelWindow(g_windowClassName, g_windowTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           origin.x, origin.y, g_skinWidth, g_skinHeight, NO_WINDOW);
  if (window == NO_WINDOW) return false;

  g_skinBlend = BlendFunction{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The value written holds only low-word bits, which mean nothing to this window, so the window
  // loses its caption and frame and becomes a plain borderless top-level window. It keeps its
  // taskbar entry, caption text and icons, because it is not a tool window.
  SetWindowStyle(window, GetWindowExStyle(window) ^ 0x80);
  g_mainWindow = window;
  ExposeSkinButtons();

  ShowWindow(window, show);
  UpdateWindow(window);
  PostMessageAfterFrame(window, WM_SKIN_SHOWN, 0, 0);
  return true;
}

LRESULT MainWindowProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateBrowserHost(window);
      return 0;
    case WM_SKIN_SHOWN:
      StartBrowser();
      return 0;
    case WM_CLOSE:
      // The close button, the window manager and Alt+F4 all arrive here; with downloads running
      // the player is asked first. The game hand-off has ended its downloads already.
      if (ConfirmCloseWhileDownloading(window)) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      PaintSkin();
      return 0;
    case WM_MOUSEMOVE:
      return OnSkinMouseMove(lParam);
    case WM_LBUTTONDOWN:
      return OnSkinButtonDown(lParam);
    case WM_LBUTTONUP:
      return OnSkinButtonUp(lParam);
    case WM_COMMAND:
      switch (LowWord(wParam)) {
        case CMD_ABOUT:
          RunAboutDialog(window);
          return 0;
        case CMD_EXIT:
          DestroyWindow(window);
          return 0;
        default:
          if (OnSkinButtonCommand(wParam)) return 0;
          return DefWindowProc(window, message, wParam, lParam);
      }
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}
