#include "host/game_handoff.h"

#include <cstdio>
#include <string>

#include "common/exit_codes.h"
#include "common/failure_messages.h"
#include "common/launcher_globals.h"
#include "download/running_downloads.h"
#include "host/browser_host.h"
#include "platform/platform.h"

void LaunchGameClient(const char* buffer) {
  // The argument vector of this platform carries UTF-8, which is what the buffer holds, so the
  // text goes to the game client unchanged. Only an empty text is refused.
  const std::string argument = buffer != nullptr ? buffer : "";
  if (argument.empty()) {
    std::fprintf(stderr, "velk-launcher: the game hand-off carried no text; staying open\n");
    return;
  }
  const std::string program = platform::GetExecutableDirectory() + GAME_CLIENT_PATH;
  // A game client that cannot be started (missing, not executable, not a program) leaves the
  // player nothing to play: the platform says why on standard error, the player is told that the
  // game is not installed correctly, and once they have dismissed that the launcher ends with a
  // failure code. Its quit message comes first, so the closing messages after it, which would
  // post the quit message of a normal close, are never delivered.
  const bool started = platform::StartProgram({program, argument});
  // The launcher goes either way, without asking: downloads still running end as failed, so
  // none leaves a file under its final name, and the close below finds none to ask about.
  AbandonRunningDownloads();
  if (!started) {
    ShowGameNotStartedMessage(g_mainWindow, program);
    platform::PostQuitMessage(EXIT_GAME_NOT_STARTED);
  }

  platform::PostMessage(g_hostWindow, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
  platform::PostMessage(g_mainWindow, platform::WM_SYSCOMMAND, platform::SC_MINIMIZE, 0);
  platform::PostMessage(g_mainWindow, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
}
