#pragma once

// Things in the file system that are not regular files, for the cases that must never read or
// wait on them. Each system has its own: Windows has no FIFOs and no device files in a folder.

#include <filesystem>
#include <string>

namespace test_support {

// Makes a FIFO called `name` in `folder` and returns its path, or an empty string where the
// system has no FIFOs. A FIFO that cannot be made where there are FIFOs throws
// std::system_error, so a test never passes without one.
std::string MakeFifo(const std::filesystem::path& folder, const std::string& name);

// A character device that gives bytes for ever ("/dev/zero"), or an empty string where the
// system names none in its file system.
std::string EndlessDevice();

}  // namespace test_support
