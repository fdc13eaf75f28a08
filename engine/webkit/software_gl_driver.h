#pragma once

// Which OpenGL driver WebKit's processes will load, as far as it can be known ahead: without a
// GPU, Mesa's software driver, which the start then loads or reads ahead of its need.

#include <string>

namespace engine_webkit {

// The software OpenGL driver at `driverPath` when WebKit's processes will load it: the driver
// exists, `deviceFolder` (/dev/dri on a running system) holds no render node, so no GPU driver
// will be chosen, and the environment picks no other drivers or EGL vendors. Empty otherwise.
std::string SoftwareDriverToPreload(const std::string& deviceFolder, const std::string& driverPath);

}  // namespace engine_webkit
