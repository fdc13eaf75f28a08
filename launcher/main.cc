// The launcher's entry point: connect to the desktop, make sure it is the player's only launcher
// of this deployment, start loading the engine, load the skin and the strings, create the main
// window and run the message loop until the quit message arrives.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/endpoints.h"
#include "common/exit_codes.h"
#include "common/failure_messages.h"
#include "common/launcher_globals.h"
#include "common/resources.h"
#include "download/running_downloads.h"
#include "engine/engine.h"
#include "host/browser_host.h"
#include "launcher/instance_identity.h"
#include "launcher/main_window.h"
#include "launcher/skin.h"
#include "platform/diagnostic_log.h"

namespace {

// On this many CPUs or fewer the engine module's loading, which keeps a CPU busy for about as
// long as the skin takes to show, would take the skin's CPU time: there the module loads after
// the skin's first frame (StartBrowser starts it), and the page loses nothing measurable.
constexpr int FEW_PROCESSORS = 2;

// How long the end of the process waits for the file thread to end the running downloads.
constexpr std::chrono::seconds DOWNLOAD_END_WAIT{5};

// A signal or the loss of the display ends the launcher: running downloads end as failed first,
// their companions closed with what arrived, so nothing is left half-written under any name.
void EndRunningDownloads() {
  AbandonRunningDownloadsAndWait(DOWNLOAD_END_WAIT);
}

}  // namespace

int main() {
  // First, so that every later line, the engine's included, reaches the log that support can ask
  // a player for as well as standard error.
  platform::StartDiagnosticLog();
  // Without a display nothing can be shown; the reason is on standard error.
  if (!platform::InitializePlatform()) return EXIT_NO_DISPLAY;
  // A second start by the same player of the same deployment brings the running launcher to the
  // front and ends here, before it loads or shows anything.
  if (!platform::ClaimOnlyInstance(
          MakeInstanceIdentity(platform::GetUserId(), platform::GetExecutableDirectory()))) {
    return 0;
  }
  platform::SetEndingHandler(&EndRunningDownloads);
  // The engine module loads on a thread of its own while the skin is made and drawn; the engine
  // starts once both are done. The platform has already made the dynamic-loader calls that the
  // first window would make, so the skin never waits for the module's loading. With few CPUs the
  // loading waits for the skin's first frame instead.
  if (const int processors = platform::CountUsableProcessors(); processors > FEW_PROCESSORS) {
    StartLoadingEngine();
  } else {
    std::fprintf(stderr,
                 "velk-launcher: engine: %d CPU(s) to run on, so the engine loads after the "
                 "skin's first frame\n",
                 processors);
  }

  LoadDeploymentFile(platform::GetExecutableDirectory() + "/" + DEPLOYMENT_FILE);
  // The skin's images decode on a thread of their own while the main thread reads the desktop's
  // theme, the two longest steps before the first window, each about 10 ms on this skin.
  StartLoadingSkinImages();
  platform::PrepareWindowCreation();
  LoadResourceString(IDS_APP_TITLE, g_windowTitle, MAX_LOADSTRING);
  LoadResourceString(IDC_VELK, g_windowClassName, MAX_LOADSTRING);
  FinishLoadingSkinImages();
  // Without its background the skin has no size and nothing of the launcher could show, so the
  // player is told where the artwork was looked for, and the launcher ends.
  if (g_skinWidth <= 0 || g_skinHeight <= 0) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    ShowBadArtworkMessage(error ? std::string(".") : folder.string());
    return EXIT_BAD_ARTWORK;
  }
  RegisterMainWindowClass();
  if (!CreateMainWindow(platform::ShowCommand::ShowNormal)) return 0;
  platform::SetInstanceWindow(g_mainWindow);

  // Every key message of the launcher's own windows is offered to the accelerators, addressed to
  // the window that got the key: their CMD_ABOUT reaches whichever window that is, and only the
  // main window acts on it. The browser's window is the engine's, not the launcher's, so a key
  // typed into the page is never an accelerator: it reaches the page and opens nothing here.
  const platform::AcceleratorTable& accelerators = LoadResourceAccelerators(IDC_VELK);
  const int exitCode = platform::RunMessageLoop([&accelerators](const platform::Message& message) {
    if (g_appHandler != nullptr && message.window == g_appHandler->GetBrowserWindow()) {
      return false;
    }
    return platform::TranslateAccelerator(message.window, accelerators, message);
  });
  // Whatever ended the loop, downloads still running end as failed: the file thread closes
  // their companions before the process exits, and no final name was ever created for them.
  AbandonRunningDownloads();
  return exitCode;
}
