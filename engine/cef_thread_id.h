#pragma once

// The engine threads that tasks can be posted to. The values are fixed because the engine and
// its callers exchange them as numbers.

enum CefThreadId {
  // The engine's user-interface thread, which calls the browser clients.
  TID_UI = 0,
  // The engine's network thread.
  TID_IO = 1,
  // The thread for blocking file work, which runs its tasks one at a time in posting order.
  TID_FILE = 2,
};
