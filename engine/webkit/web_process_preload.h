#pragma once

// Loading that WebKit's web processes do ahead of their need, through the launcher's web process
// extension. Without a GPU each web process loads Mesa's software OpenGL driver for its
// compositing, and with it the driver's LLVM, whose twenty thousand symbol look-ups would each
// first pass the two hundred libraries that WebKit's web process already holds. The extension
// loads the driver before WebKit asks for it, with the driver's own libraries searched first,
// which halves the cost of that loading in a part of the start that the page waits for.

#include <webkit2/webkit2.h>

#include <string>

namespace engine_webkit {

// The folder beside the executable that holds the web process extension. WebKit loads every
// module in it into each web process, so it holds nothing else.
inline constexpr char WEB_PROCESS_EXTENSION_FOLDER[] = "web-process";

// Whether this process and its web processes will render with Mesa's software driver:
// `deviceFolder` (/dev/dri on a running system) holds no render node, so no GPU driver will be
// chosen, and the environment picks no other drivers or EGL vendors.
bool RendersInSoftware(const std::string& deviceFolder);

// The software OpenGL driver at `driverPath` when a web process will load it: the driver exists,
// `deviceFolder` (/dev/dri on a running system) holds no render node, so no GPU driver will be
// chosen, and the environment picks no other drivers or EGL vendors. Empty otherwise, and then
// nothing is loaded ahead.
std::string SoftwareDriverToPreload(const std::string& deviceFolder, const std::string& driverPath);

// Has every web process of `context` load the extension in `extensionFolder`, which loads
// `driverPath` ahead when that is not empty, and returns true. Does nothing when the folder is
// missing, and nothing but one warning when a module in it may not be loaded (loadable_file.h):
// it would end every web process as it starts; false then. Main thread, before the context has
// started a web process.
bool PreloadInWebProcesses(WebKitWebContext* context, const std::string& extensionFolder,
                           const std::string& driverPath);

}  // namespace engine_webkit
