#pragma once

// The two halves of one launcher per identity: the claim (single_instance_win32.cc), which needs
// nothing of the backend's windows, and the instance window's coming forward
// (instance_window_win32.cc), which does. Portable code never includes this header.

namespace platform::win32 {

// What runs, on the main thread, when a later start of the same identity asks this launcher to
// come forward; null for nothing. The later start is answered once it has returned.
void SetComeForwardHandler(void (*comeForward)());

}  // namespace platform::win32
