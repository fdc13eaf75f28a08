#include "host/game_handoff.h"

#include <cstdio>
#include <string>

#include "host/browser_host.h"
#include "launcher/launcher_globals.h"
#include "platform/platform.h"

void LaunchGameClient(char* buffer) {
  // The argument vector of this platform carries UTF-8, which is what the buffer holds, so the
  // text goes to the game client unchanged. Only an empty text is refused.
  const std::string argument = buffer != nullptr ? buffer : "";
  delete[] buffer;
  if (argument.empty()) {
    std::fprintf(stderr, "velk-launcher: the game hand-off carried no text; staying open\n");
    return;
  }
  const std::string program = platform::GetExecutableDirectory() + GAME_CLIENT_PATH;
  // A missing or failing game client is reported on standard error by the platform, and the
  // launcher closes all the same.
  platform::StartProgram({program, argument});

  platform::PostMessage(g_hostWindow, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
  platform::PostMessage(g_mainWindow, platform::WM_SYSCOMMAND, platform::SC_MINIMIZE, 0);
  platform::PostMessage(g_mainWindow, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
}
