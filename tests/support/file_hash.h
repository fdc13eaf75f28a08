#pragma once

// The hash by which a test tells a file's bytes from any other's, as a download lands or a
// hostile page tries to change what lies on the disk.

#include <string>

namespace test_support {

// The SHA-256 of a file's bytes, as lower-case hex; empty when it cannot be read.
std::string FileHash(const std::string& path);

}  // namespace test_support
