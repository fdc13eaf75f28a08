#pragma once

// What the rest of the Win32 backend needs of the diagnostic log (platform/diagnostic_log.h):
// the standard error the launcher was given, for the programs it starts, and the last lines' way
// into the file before the process ends by its own hand. Portable code never includes this
// header.

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// The standard error handle the launcher was started with, for a program it starts that may
// outlive it: with the log kept, the launcher's own standard error is a pipe that ends with the
// launcher. Null when the launcher was given none (a GUI program started from the desktop
// usually is not). Without a log, the process's current standard error handle. Any thread.
HANDLE OriginalStandardError();

// Writes what is still on its way to the log into it, then gives the process its original
// standard error back. Waits at most about two seconds for a disk that does not answer. Runs by
// itself at exit; call it before ExitProcess or TerminateProcess. Safe to call more than once and
// without a log.
void FlushDiagnosticLog();

}  // namespace platform::win32
