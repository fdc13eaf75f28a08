#pragma once

// The launcher's diagnostic log: the one-line diagnostics that go to standard error, kept in a
// file as well, because a player has no terminal that support could ask them to read. Each
// backend keeps it in the user's own folder for such files: on Linux
// $XDG_STATE_HOME/velk-launcher/launcher.log (~/.local/state when the variable is not set).

namespace platform {

// Starts copying everything the process writes to standard error (the launcher's lines, and
// those of the libraries and the engine in it) into the log file as well, each line also
// reaching standard error as before. The log is made readable by the user alone, never through
// a symbolic link and never outside its folder; past about 1 MiB, at start or while running, it
// becomes the one old log and a new one begins, so at most two files are kept. A log that cannot
// be opened costs one line on standard error and changes nothing else. Returns whether the log is
// kept. Called once, on the main thread, first thing in main, before any other thread starts.
bool StartDiagnosticLog();

}  // namespace platform
