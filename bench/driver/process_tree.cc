#include "bench/driver/process_tree.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace bench {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The numbers that follow `key` ("Pss:", "VmRSS:") on its line of a /proc status file, or 0.
std::int64_t Field(const std::string& text, const std::string& key) {
  std::size_t start = 0;
  if (text.rfind(key, 0) != 0) {
    start = text.find("\n" + key);
    if (start == std::string::npos) return 0;
    ++start;
  }
  return std::atoll(text.c_str() + start + key.size());
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces.
std::vector<std::string> StatFields(pid_t process) {
  const std::string stat = ReadFile("/proc/" + std::to_string(process) + "/stat");
  std::vector<std::string> fields;
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  while (rest >> field) fields.push_back(field);
  return fields;
}

}  // namespace

std::vector<pid_t> ProcessTree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const pid_t process = std::atoi(entry->d_name);
      if (process <= 0) continue;
      const std::vector<std::string> fields = StatFields(process);
      // After the name: state, then the parent's id.
      if (fields.size() > 1) children.emplace(std::atoi(fields[1].c_str()), process);
    }
    closedir(proc);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

double TotalPssMiB(const std::vector<pid_t>& processes) {
  std::int64_t kib = 0;
  for (pid_t process : processes) {
    kib += Field(ReadFile("/proc/" + std::to_string(process) + "/smaps_rollup"), "Pss:");
  }
  return static_cast<double>(kib) / 1024.0;
}

std::int64_t TotalCpuNs(const std::vector<pid_t>& processes) {
  static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  std::int64_t ticks = 0;
  for (pid_t process : processes) {
    const std::vector<std::string> fields = StatFields(process);
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    if (fields.size() > 12)
      ticks += std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
  }
  return ticks * 1'000'000'000 / ticksPerSecond;
}

std::int64_t ResidentKiB(pid_t process) {
  return Field(ReadFile("/proc/" + std::to_string(process) + "/status"), "VmRSS:");
}

std::int64_t PeakResidentKiB(pid_t process) {
  return Field(ReadFile("/proc/" + std::to_string(process) + "/status"), "VmHWM:");
}

void ResetPeakResident(pid_t process) {
  std::ofstream("/proc/" + std::to_string(process) + "/clear_refs") << "5";
}

}  // namespace bench
