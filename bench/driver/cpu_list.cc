/*
 * Reads a CPU list in one pass from left to right, moving a cursor past a number, an optional dash
 * and end, then a comma; the first thing that does not fit rejects the whole text.
 */
#include "bench/driver/cpu_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace bench {
namespace {

// The number at the start of `text` from `at`, moving `at` past it.
std::optional<int> Number(const std::string& text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) ++at;
  // Besides an empty run, more than five digits are refused, which keeps atoi well inside int.
  if (at == start || at - start > 5) return std::nullopt;
  return std::atoi(text.substr(start, at - start).c_str());
}

}  // namespace

std::optional<std::vector<int>> ParseCpuList(const std::string& text) {
  std::vector<int> cpus;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<int> first = Number(text, at);
    if (!first) return std::nullopt;
    int last = *first;
    if (at < text.size() && text[at] == '-') {
      ++at;
      const std::optional<int> end = Number(text, at);
      if (!end || *end < *first) return std::nullopt;
      last = *end;
    }
    for (int cpu = *first; cpu <= last; ++cpu) cpus.push_back(cpu);
    if (at < text.size()) {
      // A comma must have something after it: "0," fails here, while "0,,1" fails at the next
      // Number.
      if (text[at] != ',' || at + 1 == text.size()) return std::nullopt;
      ++at;
    }
  }
  if (cpus.empty()) return std::nullopt;
  std::sort(cpus.begin(), cpus.end());
  cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
  return cpus;
}

}  // namespace bench
