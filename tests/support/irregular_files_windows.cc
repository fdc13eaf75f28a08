// Windows keeps its pipes and devices out of the folders a program is given, so there is
// nothing of the kind to make there.

#include "tests/support/irregular_files.h"

namespace test_support {

std::string MakeFifo(const std::filesystem::path&, const std::string&) {
  return {};
}

std::string EndlessDevice() {
  return {};
}

}  // namespace test_support
