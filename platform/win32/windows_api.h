#pragma once

// The Windows API as the Win32 backend's files and the WebView2 binding see it beside
// platform.h. The two name the same things: platform.h's message numbers, styles and command
// identifiers have the Windows API's values, and several of its functions have the names of
// Windows' own. windows.h makes those names macros (WM_CREATE becomes 0x0001, MessageBox becomes
// MessageBoxW), which would rewrite platform.h wherever it came after. So platform.h comes
// first, then the Windows headers, and the macros that stand for functions of platform.h are
// undone: code here calls the Windows functions by their W names (::MessageBoxW) and
// platform.h's by theirs. The constants stay macros of the same values; code here writes them
// unqualified (WM_CREATE, never platform::WM_CREATE).
//
// platform/timer.h (WM_TIMER) comes first for the same reason.
//
// Include this header instead of <windows.h> in every file that also sees platform.h, and any
// other Windows header only after it, inside the same guarded block, so that clang-format's
// sorting cannot move a Windows header ahead of platform.h.

#include "platform/platform.h"
#include "platform/timer.h"

// clang-format off
#include <windows.h>
// clang-format on

#undef DefWindowProc
#undef DialogBox
#undef MessageBox
#undef PostMessage
// The core's own (platform/core/window_system.h), which the backend files see too.
#undef RegisterClass
#undef SendMessage
#undef TranslateAccelerator
