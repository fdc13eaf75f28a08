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

// Has every web process of `context` load the extension in `extensionFolder`, which loads
// `driverPath` ahead when that is not empty. Does nothing when the folder is missing. Main
// thread, before the context has started a web process.
void PreloadInWebProcesses(WebKitWebContext* context, const std::string& extensionFolder,
                           const std::string& driverPath);

}  // namespace engine_webkit
