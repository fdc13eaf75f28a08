#pragma once

// A check of a shared object before it is handed to the dynamic loader. The loader maps each
// segment of the file as its program headers say; a segment that lies past the file's end
// (a file cut short by a failed copy or a full disk) is mapped all the same, and the first touch
// of its missing pages ends the process with SIGBUS. Opening a FIFO or a device in its place
// waits for ever. So the launcher reads the headers itself first, without waiting on the file.

#include <string>

namespace engine_webkit {

// Why the file at `path` may not be loaded, as a short English phrase for a line on standard
// error ("is not a regular file"); empty when it may. It may when it is a regular file (a
// symbolic link to one counts) that holds a shared object of this process's kind (ELF, the
// same class, byte order and machine) whose program headers, and every segment they describe,
// lie within the file. The file is opened without waiting (a FIFO never blocks the call) and only
// its headers are read.
std::string WhyNotLoadable(const std::string& path);

}  // namespace engine_webkit
