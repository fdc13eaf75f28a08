#include "tests/unit/download/folder_contents.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace download_test {
namespace fs = std::filesystem;

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(folder, code)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string ReadFile(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

void WriteFile(const std::string& file, const std::string& content) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

std::set<std::string> Tree(const std::string& folder) {
  std::set<std::string> paths;
  std::error_code code;
  for (const auto& entry : fs::recursive_directory_iterator(folder, code)) {
    paths.insert(entry.path().lexically_relative(folder).generic_string());
  }
  return paths;
}

}  // namespace download_test
