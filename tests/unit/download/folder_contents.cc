/*
 * Gives download tests a view of real files as plain UTF-8 strings. Each function turns its string
 * into a path through Utf8Path, and the listings turn paths back through Utf8Name, so expected
 * names can be compared as sets.
 */
#include "tests/unit/download/folder_contents.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace download_test {
namespace fs = std::filesystem;

fs::path Utf8Path(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8Name(const fs::path& path) {
  const std::u8string name = path.generic_u8string();
  return std::string(name.begin(), name.end());
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  // With the code passed in, a folder that cannot be opened yields an empty set instead of an
  // exception.
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(Utf8Path(folder), code)) {
    names.insert(Utf8Name(entry.path().filename()));
  }
  return names;
}

std::string ReadFile(const std::string& file) {
  std::ifstream stream(Utf8Path(file), std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

void WriteFile(const std::string& file, const std::string& content) {
  std::ofstream(Utf8Path(file), std::ios::binary | std::ios::trunc) << content;
}

std::set<std::string> Tree(const std::string& folder) {
  std::set<std::string> paths;
  std::error_code code;
  for (const auto& entry : fs::recursive_directory_iterator(Utf8Path(folder), code)) {
    // Purely textual, so links are not resolved: "/t/Documents/a.pdf" under "/t" becomes
    // "Documents/a.pdf".
    paths.insert(Utf8Name(entry.path().lexically_relative(Utf8Path(folder))));
  }
  return paths;
}

}  // namespace download_test
