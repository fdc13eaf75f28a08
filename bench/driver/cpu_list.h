#pragma once

// CPU lists as taskset and /sys write them: "0,1", "0-3", "0-3,8,10-11".

#include <optional>
#include <string>
#include <vector>

namespace bench {

// The CPU numbers of the list, ascending and each once, or nothing when it is not a list.
std::optional<std::vector<int>> ParseCpuList(const std::string& text);

}  // namespace bench
