#pragma once

// Keeping EGL out of the launcher's own process. Where no GPU will be used, the launcher's
// process has no use for EGL (its frames come from the web process through shared memory), yet
// WebKit starts EGL there all the same, which maps Mesa's software driver and LLVM: about 50 MiB.
// GLVND is then pointed at an empty folder of the launcher's own, so it finds no vendor in this
// process; each web process, which does need EGL, undoes it in the web process extension before
// its own EGL starts. Included by the web process extension too, so it names no WebKit header.

#include <stdlib.h>

#include <cstdlib>
#include <cstring>

namespace engine_webkit {

// The variable that tells a web process the launcher hid the EGL vendors, with the value it
// gave __EGL_VENDOR_LIBRARY_DIRS. Only the launcher's own processes carry either variable.
inline constexpr char HIDDEN_EGL_VENDORS_VARIABLE[] = "VELK_HIDDEN_EGL_VENDOR_DIRS";
inline constexpr char EGL_VENDOR_DIRS_VARIABLE[] = "__EGL_VENDOR_LIBRARY_DIRS";

// Points GLVND at `emptyFolder` for this process and the engine's processes, keeping both
// variables out of the programs started for the player (own_environment.h). Does nothing, and
// returns false, when `emptyFolder` is not an absolute path to an empty folder of this user or when
// the environment already names EGL vendors (the user's choice stands). Main thread, before
// anything has started EGL here.
bool HideEglVendors(const char* emptyFolder);

// In a web process: removes both variables when the launcher set them, so the process's EGL
// finds the system's vendors. A value of __EGL_VENDOR_LIBRARY_DIRS that is not the launcher's is
// left alone. Must run before the web process starts EGL, and before any other thread reads the
// environment.
inline void RestoreEglVendors() {
  const char* hidden = std::getenv(HIDDEN_EGL_VENDORS_VARIABLE);
  if (hidden == nullptr) return;
  const char* current = std::getenv(EGL_VENDOR_DIRS_VARIABLE);
  if (current != nullptr && std::strcmp(current, hidden) == 0) unsetenv(EGL_VENDOR_DIRS_VARIABLE);
  unsetenv(HIDDEN_EGL_VENDORS_VARIABLE);
}

}  // namespace engine_webkit
