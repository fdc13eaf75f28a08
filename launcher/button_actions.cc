/*
 * Posts system commands to the main window and hands page addresses to the desktop. The addresses
 * are read at each press, so they follow LoadDeploymentFile.
 */
#include "launcher/button_actions.h"

#include "common/endpoints.h"
#include "common/launcher_globals.h"
#include "platform/platform.h"

void MinimizeLauncher() {
  platform::PostMessage(g_mainWindow, platform::WM_SYSCOMMAND, platform::SC_MINIMIZE, 0);
}

void CloseLauncher() {
  platform::PostMessage(g_mainWindow, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
}

void OpenHomePage() {
  platform::ShellOpen(HOME_PAGE_URL);
}

void OpenPaymentPage() {
  platform::ShellOpen(PAYMENT_PAGE_URL);
}
