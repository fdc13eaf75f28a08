#pragma once

// The engine's log. Two kinds of message reach it: the binding's own notices (a sandbox left off,
// a proxy that could not be used, a web process that ended) and what WebKit and its network
// libraries log through GLib in this process. Messages at or above the configured severity are
// appended to the log file, one line each. Notices of warning severity and above also go to
// standard error, so a developer sees them without a log file.

#include <string>

#include "engine/cef_log_severity.h"

namespace engine_webkit {

// Starts appending to `path` every message at or above `minimum`. An empty path or
// LOG_SEVERITY_DISABLE writes no file. Installs the process's GLib log writer, which still passes
// every message on to GLib's default writer, so standard error shows what it showed before.
// Called once, when the engine starts; a file that cannot be opened is reported on standard error
// and leaves file logging off.
void StartEngineLog(const std::string& path, LogSeverity minimum);

// Reports a notice of the binding at `severity`: into the log file when file logging takes it,
// and on standard error when it is a warning or worse. Safe from any thread.
void ReportEngineNotice(LogSeverity severity, const std::string& text);

}  // namespace engine_webkit
