/*
 * Makes FIFOs with mkfifo and names the system's endless device.
 */
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "tests/support/irregular_files.h"

namespace test_support {

std::string MakeFifo(const std::filesystem::path& folder, const std::string& name) {
  const std::string path = (folder / name).string();
  // Only the owner may open it; a name already taken in the folder fails with EEXIST and so
  // throws.
  if (mkfifo(path.c_str(), 0600) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot make the FIFO " + path);
  }
  return path;
}

std::string EndlessDevice() {
  return "/dev/zero";
}

}  // namespace test_support
