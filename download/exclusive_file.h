#pragma once

// Creates the files a download is written through. The final name is reserved by creating an
// empty file there, and the bytes go to a companion beside it, the final name with PART_SUFFIX,
// which becomes the final file by a rename only once the download is complete. Both must be new:
// creation fails instead of opening anything that is already there, a symbolic link included, so
// a download never overwrites a file, is never diverted through a link, and never leaves a
// partial file under a name that could pass for a complete one.

#include <cstdio>
#include <string>

#include "download/target_path.h"

// The two files of one download while it runs.
struct ReservedFiles {
  // The empty file at the final name, kept open so that it can be told apart from a file that
  // replaced it; -1 for none.
  int reservation = -1;
  // The companion, open as a buffered binary stream for writing; null for none.
  std::FILE* part = nullptr;
};

// Creates the empty reservation at `path` and the companion `path` + PART_SUFFIX, and stores both
// in `files`, which is left as it was unless the result is CREATED. TAKEN means that something
// exists at either path (a file, a folder or a link, even a dangling one); a reservation made
// before the companion was found taken is removed again. Any other failure is REFUSED and is
// reported on standard error.
CandidateResult CreateReservedFiles(const std::string& path, ReservedFiles& files);

// Removes the reservation at `path` when it is still the file that `reservation` refers to, and
// closes the descriptor. A file that replaced it meanwhile is left alone. -1 does nothing.
void DropReservation(const std::string& path, int reservation);

// Gives the closed, complete companion at `partPath` the final name `path`, whose reservation
// `reservation` holds, in one step: the final name never shows anything but the empty
// reservation or the whole file. The two are exchanged and the reservation, now under the
// companion's name, is removed; where the file system cannot exchange, the companion is renamed
// over the reservation instead. The exchange is preferred because ext4 writes a file that is
// renamed over another out to the disk at once, which a large download would wait for. On
// success the descriptor is closed; on failure (false, errno set) nothing has moved and the
// descriptor stays open.
bool MoveIntoReservation(const std::string& partPath, const std::string& path, int reservation);
