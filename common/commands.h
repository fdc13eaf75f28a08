#pragma once

// Command identifiers, carried in the low word of a WM_COMMAND message's wParam. The download
// notices and the launch command are one series, posted by the browser client from engine
// threads to the browser host window.

#include <cstdint>

constexpr std::uint16_t CMD_ABOUT = 104;               // main window: open the About dialog
constexpr std::uint16_t CMD_EXIT = 105;                // main window or host window: destroy it
constexpr std::uint16_t CMD_DOWNLOAD_DONE = 32001;     // host window: a download completed
constexpr std::uint16_t CMD_DOWNLOAD_FAILED = 32002;   // host window: a download ended unfinished
constexpr std::uint16_t CMD_LAUNCH_GAME = 32003;       // host window: start the game client;
                                                       // lParam is the hand-off buffer
constexpr std::uint16_t CMD_DOWNLOAD_STARTED = 32004;  // host window: a download began
// Host window: the desktop could not show a download's notice; lParam is the download's number.
constexpr std::uint16_t CMD_DOWNLOAD_NOTICE_UNDELIVERED = 32005;
// Host window: the buttons of the download notices on its status panel, 100 of them from here.
constexpr std::uint16_t CMD_DOWNLOAD_NOTICE_FIRST = 32100;
