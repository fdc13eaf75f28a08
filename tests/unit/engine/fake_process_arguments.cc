/*
 * Keeps one process-wide argument vector, which a test replaces as a whole and
 * platform::GetProcessArguments returns by copy.
 */
#include "tests/unit/engine/fake_process_arguments.h"

#include <utility>

#include "platform/platform.h"

namespace {

std::vector<std::string>& FakeArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void SetFakeProcessArguments(std::vector<std::string> arguments) {
  FakeArguments() = std::move(arguments);
}

std::vector<std::string> platform::GetProcessArguments() {
  return FakeArguments();
}
