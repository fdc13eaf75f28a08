#pragma once

// Creates the file a download is written through and gives it its final name. The bytes go to
// a companion beside the final name, the final name with PART_SUFFIX, and the companion is the
// reservation: a name counts as taken while either it or its companion exists, and nothing is
// created under the final name until the download is complete, when the companion is moved
// there in one step that never replaces anything. So whatever ends the launcher (a signal, the
// end of the desktop session, a crash, a power cut), no file under a final name can pass for a
// download before it is one. Creation fails instead of opening anything that is already there,
// a symbolic link included, so a download never overwrites a file and is never diverted through
// a link.

#include <cstdio>
#include <string>

#include "download/target_path.h"

// The file of one download while it runs.
struct ReservedFiles {
  // The companion, open as a buffered binary stream for writing; null for none.
  std::FILE* part = nullptr;
};

// Creates the companion `path` + PART_SUFFIX for the final name `path` and stores it in `files`,
// which is left as it was unless the result is CREATED. TAKEN means that something exists at
// either path (a file, a folder or a link, even a dangling one); a companion made before the
// final name was found taken is removed again. Any other failure is REFUSED and is reported on
// standard error.
CandidateResult CreateReservedFiles(const std::string& path, ReservedFiles& files);

// Gives the closed, complete companion at `partPath` the final name `path` in one step, only
// while nothing is there (platform::MoveWithoutReplacing says how on each system). On failure
// (false, errno set; EEXIST when something is at `path`) the companion is where it was.
bool MovePartToFinalName(const std::string& partPath, const std::string& path);
