/*
 * Ties a uniquely named folder on disk to the lifetime of an object.
 */
#include "demo/tests/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace demo::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velk-demo-XXXXXX").string();
  // Replaces the six X characters in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // A failed removal must not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace demo::testing
