// A contract case in a process of its own on Linux: this program, spawned again through
// /proc/self/exe.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform_contract/contract_case_runner.h"

extern char** environ;

namespace contract {

bool RunCaseInProcessOfItsOwn(const std::string& name) {
  const char* program = "/proc/self/exe";
  const std::string filter = "--gtest_filter=" + name;
  std::vector<char*> arguments{const_cast<char*>(program), const_cast<char*>(filter.c_str()),
                               nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program, nullptr, nullptr, arguments.data(), environ) != 0) {
    std::fprintf(stderr, "contract: cannot start %s for %s\n", program, name.c_str());
    return false;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace contract
