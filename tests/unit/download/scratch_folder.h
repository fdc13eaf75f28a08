#pragma once

// A folder of real files for one test, made fresh under the temporary folder and removed with
// everything in it when the test is done.

#include <filesystem>
#include <set>
#include <string>

namespace download_test {

class ScratchFolder {
 public:
  // Makes a new, empty folder.
  ScratchFolder();
  // Removes the folder and everything below it; a link is removed, never what it leads to.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

  // The names directly inside `folder`, without following links.
  static std::set<std::string> Entries(const std::string& folder);
  // The whole content of a file, or an empty string when it cannot be read.
  static std::string ReadFile(const std::string& file);
  // Creates or replaces a file with `content`.
  static void WriteFile(const std::string& file, const std::string& content);
  // Every path under `folder`, relative to it, links not followed, in sorted order.
  static std::set<std::string> Tree(const std::string& folder);

 private:
  std::string path_;
};

}  // namespace download_test
