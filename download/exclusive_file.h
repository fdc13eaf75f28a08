#pragma once

// Creates the file a download is written to. The file must be new: the call fails instead of
// opening anything that is already there, a symbolic link included, so a download never
// overwrites a file and is never diverted through a link to somewhere else.

#include <cstdio>
#include <string>

#include "download/target_path.h"

// Creates a new regular file at `path` and opens it as a buffered binary stream for writing,
// stored in `file`; `file` is left as it was unless the result is CREATED. TAKEN means that
// something exists at the path (a file, a folder or a link, even a dangling one). Any other
// failure is REFUSED and is reported on standard error.
CandidateResult CreateExclusiveFile(const std::string& path, std::FILE*& file);
