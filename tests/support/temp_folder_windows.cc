// TempFolder on Windows, which has no mkdtemp: the folder is made under the user's own
// temporary folder (%TEMP%, in the user's profile, which only they may enter), and making a
// folder fails when the name is taken, so a name another process took is never shared.

#include <random>
#include <string>
#include <system_error>

#include "tests/support/temp_folder.h"

namespace test_support {

TempFolder::TempFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("velk-test." + std::to_string(random() % 1000000000));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
    if (error) throw std::system_error(error, "cannot make a folder " + candidate.string());
  }
  throw std::system_error(std::make_error_code(std::errc::file_exists),
                          "cannot make a folder under " + base.string());
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
