#pragma once

// The one process-wide engine command line. It is parsed once, when the main window is created,
// and read by the engine settings and the browser settings. Only the main thread touches it.

#include <string>
#include <vector>

#include "engine/cef_command_line.h"
#include "engine/cef_ref_ptr.h"

// Null until InitEngineCommandLine has run; then the switches of the process command line. Its
// reference is dropped at process exit.
extern CefRefPtr<CefCommandLine> g_commandLine;

// Replaces g_commandLine with a new command line parsed from `arguments`, program first.
void InitEngineCommandLine(const std::vector<std::string>& arguments);

// Replaces g_commandLine with a new command line parsed from the process's own arguments.
void InitEngineCommandLine();
