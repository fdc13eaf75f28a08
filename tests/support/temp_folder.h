#pragma once

// A fresh folder of real files for one test, made under the system's temporary folder and
// removed with everything in it when the test is done.

#include <filesystem>

namespace test_support {

class TempFolder {
 public:
  // Makes a new, empty folder that only this user may enter. Throws std::system_error when no
  // folder can be made, so a test never goes on writing to a folder that is not there.
  TempFolder();
  // Removes the folder and everything below it; a link is removed, never what it leads to.
  // Whatever cannot be removed is left behind, since a test's clean-up must not fail the test.
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's absolute path.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
