// The launcher's entry point: connect to the desktop, load the skin and the strings, create the
// main window, start loading the engine and run the message loop until the quit message arrives.

#include "engine/engine.h"
#include "host/endpoints.h"
#include "launcher/launcher_globals.h"
#include "launcher/main_window.h"
#include "launcher/resources.h"
#include "launcher/skin.h"

int main() {
  // Without a display nothing can be shown; the reason is on standard error.
  if (!platform::InitializePlatform()) return 1;

  LoadDeploymentFile(platform::GetExecutableDirectory() + "/" + DEPLOYMENT_FILE);
  LoadSkinImages();
  LoadResourceString(IDS_APP_TITLE, g_windowTitle, MAX_LOADSTRING);
  LoadResourceString(IDC_VELK, g_windowClassName, MAX_LOADSTRING);
  RegisterMainWindowClass();
  if (!CreateMainWindow(platform::ShowCommand::ShowNormal)) return 0;
  // The engine module loads on a thread of its own while the skin's first frame is drawn, and
  // the engine starts once both are done. Loading it any earlier, alongside the skin's making,
  // held the skin back more than it brought the page forward.
  StartLoadingEngine();

  // Every key message is offered to the accelerators, addressed to the window that got the key:
  // their CMD_ABOUT reaches whichever window that is, and only the main window acts on it.
  const platform::AcceleratorTable& accelerators = LoadResourceAccelerators(IDC_VELK);
  return platform::RunMessageLoop([&accelerators](const platform::Message& message) {
    return platform::TranslateAccelerator(message.window, accelerators, message);
  });
}
