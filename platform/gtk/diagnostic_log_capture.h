#pragma once

// What the rest of the GTK backend needs of the diagnostic log (platform/diagnostic_log.h):
// the standard error the launcher was given, for the programs it starts, and the last lines'
// way into the file on an ending that skips the exit handlers. Portable code never includes
// this header.

namespace platform::gtk {

// The descriptor of the standard error the launcher was started with, for a program the
// launcher starts and that may outlive it: with the log kept, the launcher's own descriptor 2 is
// a pipe that ends with the launcher, and a write to it after that would fail (or end a program
// that does not ignore SIGPIPE). Returns 2 when no log is kept. Any thread.
int OriginalStandardError();

// Writes what is still on its way to the log into it, then gives the process its original
// standard error back, so nothing written later waits on the log. Waits at most about two
// seconds for a disk that does not answer. Runs by itself at exit; call it before _exit. Safe to
// call more than once and without a log.
void FlushDiagnosticLog();

}  // namespace platform::gtk
