#pragma once

// The launch half of the game hand-off, on the main thread.

// Path of the game client below the executable's folder, as each system names a program:
// Windows starts one only by its whole file name, extension included.
#ifdef _WIN32
constexpr const char* GAME_CLIENT_PATH = "\\game\\cefsimple.exe";
#else
constexpr const char* GAME_CLIENT_PATH = "/game/cefsimple";
#endif

// Handles CMD_LAUNCH_GAME: starts the game client beside the executable with the buffer's text
// ("--url=" and the address) as its one argument, without a shell, in the launcher's working
// folder; ends every running download as failed (AbandonRunningDownloads), so closing does not
// ask about them; then posts, in order, a close to the host window (which only warns the
// browser), a minimise and a close to the main window, which ends the launcher with exit code 0.
// When the game client cannot be started, a modal message over the main window names its path,
// and once it is dismissed the quit message with EXIT_GAME_NOT_STARTED is posted ahead of the
// closing messages. An empty buffer starts nothing and closes nothing. The buffer stays the
// caller's (the message that carried it owns it) and is read only during the call.
void LaunchGameClient(const char* buffer);
