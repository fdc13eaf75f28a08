#pragma once

// A fresh folder for one test, removed with everything in it when the test ends.

#include <filesystem>

namespace demo::testing {

class TempDir {
 public:
  // Creates a new, empty folder under the system's temporary folder.
  TempDir();
  // Removes the folder and its contents.
  ~TempDir();

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Returns the folder's path.
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace demo::testing
