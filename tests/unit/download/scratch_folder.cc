/*
 * Gives a test its own folder on disk, tied to the lifetime of one object: the constructor makes
 * it and the destructor deletes it. The static helpers list, read and write by the path they are
 * given and do not use the object's own folder.
 */
#include "tests/unit/download/scratch_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace download_test {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "velk-download.XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so the string must be writable and holds the
  // real folder name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // A failed removal is dropped, since an exception leaving a destructor would end the program.
  fs::remove_all(path_, ignored);
}

std::set<std::string> ScratchFolder::Entries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(folder, code)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string ScratchFolder::ReadFile(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

void ScratchFolder::WriteFile(const std::string& file, const std::string& content) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

std::set<std::string> ScratchFolder::Tree(const std::string& folder) {
  std::set<std::string> paths;
  std::error_code code;
  for (const auto& entry : fs::recursive_directory_iterator(folder, code)) {
    paths.insert(entry.path().lexically_relative(folder).string());
  }
  return paths;
}

}  // namespace download_test
