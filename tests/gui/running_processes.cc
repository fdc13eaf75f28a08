/*
 * Each search scans /proc afresh, compares the executable's link first and reads the environment
 * only of processes that pass, so a process that ends midway just drops out.
 */
#include "tests/gui/running_processes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace gui {
namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string EnvironmentOf(pid_t pid) {
  // The kernel ends each variable with a NUL, the last one too.
  std::string environment = ReadWhole("/proc/" + std::to_string(pid) + "/environ");
  std::replace(environment.begin(), environment.end(), '\0', '\n');
  // "A=1\0B=2\0" becomes "\nA=1\nB=2\n", where a search for "\nB=2\n" cannot match AB=2 or B=20.
  return "\n" + environment;
}

std::vector<pid_t> ProcessesWith(const std::string& program, const std::string& variable) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Entries such as "self" are passed over, so std::stoi below gets digits only.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    // With the error code, a link that cannot be read skips the process instead of throwing.
    if (fs::read_symlink(entry.path() / "exe", error).filename() != program || error) continue;
    const pid_t pid = static_cast<pid_t>(std::stoi(name));
    if (EnvironmentOf(pid).find("\n" + variable + "\n") != std::string::npos) {
      found.push_back(pid);
    }
  }
  return found;
}

std::vector<pid_t> ProcessesOf(const LauncherProcess& launcher, const std::string& program) {
  return ProcessesWith(program, launcher.marker());
}

}  // namespace gui
