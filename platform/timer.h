#pragma once

// Timers in the message model: a window asks for WM_TIMER every so many milliseconds.

#include <cstdint>

#include "platform/platform.h"

namespace platform {

constexpr std::uint32_t WM_TIMER = 0x0113;

// Starts timer `id` of `window`, or restarts it with the new period: WM_TIMER with the id in
// wParam then reaches the window's procedure every `milliseconds` on the main thread, until
// KillTimer or the window's destruction. Main thread. Returns false for an unknown window.
bool SetTimer(Window window, std::uintptr_t id, unsigned milliseconds);

// Stops timer `id` of `window`; nothing arrives from it afterwards. Unknown timers are ignored.
void KillTimer(Window window, std::uintptr_t id);

}  // namespace platform
