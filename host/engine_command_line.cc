/*
 * Both overloads take one path: a fresh object is stored in g_commandLine first, then filled in
 * place.
 */
#include "host/engine_command_line.h"

#include "platform/platform.h"

CefRefPtr<CefCommandLine> g_commandLine;

void InitEngineCommandLine(const std::vector<std::string>& arguments) {
  g_commandLine = CefCommandLine::CreateCommandLine();
  g_commandLine->InitFromArgv(arguments);
}

void InitEngineCommandLine() {
  InitEngineCommandLine(platform::GetProcessArguments());
}
