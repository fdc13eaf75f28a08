#pragma once

// A stand-in for the platform's process arguments, so the engine command line can be tested
// with an argument vector that the test chooses.

#include <string>
#include <vector>

// Sets what platform::GetProcessArguments returns from now on.
void SetFakeProcessArguments(std::vector<std::string> arguments);
