#pragma once

// The user style sheet of a browser, which applies to every frame on top of the page's own
// styles. Its location is a local file (a path or a file: URI) or a data: URI; the binding reads
// it once when the browser is created. Addresses on the network are not fetched, because the
// style sheet must be in place before the first page loads.

#include <webkit2/webkit2.h>

#include <string>

namespace engine_webkit {

// Adds the style sheet at `location` to `userContent`. A location that cannot be read is
// reported on standard error and adds nothing.
void AddUserStyleSheet(WebKitUserContentManager* userContent, const std::string& location);

}  // namespace engine_webkit
