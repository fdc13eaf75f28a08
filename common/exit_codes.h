#pragma once

// The launcher's exit codes. A normal close, by the close button, the menu or the game hand-off,
// ends with 0; each failure that stops the launcher has a code of its own, so a script that
// starts it can tell them apart.

constexpr int EXIT_NO_DISPLAY = 1;        // no display could be opened
constexpr int EXIT_BAD_ARTWORK = 2;       // no usable "bg.png" in the working folder
constexpr int EXIT_GAME_NOT_STARTED = 3;  // the game client could not be started
