#pragma once

// The processes that a test's launcher started, found through /proc, and what the kernel shows
// of them: their environment and the files they map. A launcher and everything it starts carry
// the launcher's own marker variable (LauncherProcess::marker), so the cases of one session
// never mistake another launcher's web process for their own.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/gui/launcher_process.h"

namespace gui {

// A file's whole content; empty when it cannot be read, as when its process has ended.
std::string ReadWhole(const std::string& path);

// The process's environment, one "NAME=value" a line, with a line end before the first and
// after each, so that "\nNAME=" finds a variable and "\nNAME=value\n" a value exactly; "\n" when
// the process is gone.
std::string EnvironmentOf(pid_t pid);

// The running processes whose executable's file name is `program` and whose environment holds
// `variable` ("NAME=value") exactly.
std::vector<pid_t> ProcessesWith(const std::string& program, const std::string& variable);

// The running processes of `program` that `launcher` started, directly or not.
std::vector<pid_t> ProcessesOf(const LauncherProcess& launcher, const std::string& program);

}  // namespace gui
