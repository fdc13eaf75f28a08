#pragma once

// The private folder where WebKit writes downloads before the binding streams them to their
// handlers. WebKit creates an empty placeholder at a download's destination, writes the data
// into the destination plus ".wkdownload" and renames that over the placeholder when it is done.
// Staging keeps both files out of the user's folders; the handler alone decides where the bytes
// end up.

#include <string>

namespace engine_webkit {

// The suffix WebKit gives the file it writes while a download runs.
constexpr const char* PARTIAL_DOWNLOAD_SUFFIX = ".wkdownload";

// Creates the staging folder, readable by the user alone: "downloads" below `cachePath`, or a new
// temporary folder when `cachePath` is empty. Files left there by an earlier process that ended
// in the middle of a download are removed; those of a process still running are kept. Returns the
// folder, or empty (with a line on standard error) when it cannot be made; downloads are then
// refused.
std::string PrepareStagingFolder(const std::string& cachePath);

// A path in `folder` that no other download of any process sharing the folder uses.
std::string NewStagingPath(const std::string& folder);

// Removes the placeholder at `path` and the partial file beside it, whichever exist.
void RemoveStagedFiles(const std::string& path);

}  // namespace engine_webkit
