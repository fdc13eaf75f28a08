#pragma once

// The few file operations whose safe forms differ between the desktop systems: reading a small
// regular file without ever waiting on a device, creating a file only where nothing is, and
// moving a file to a name only while nothing is there. Paths are UTF-8. Failures set errno
// (EEXIST when something is in the way, ENOENT when nothing is there), so callers report them
// with std::strerror on every system. Each system's build links its own implementation.

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// The naming rules of the file systems that a system's files live on.
enum class NameRules {
  // Any bytes but "/" and zero; names that differ by case are different names.
  POSIX,
  // Windows' rules as well: none of <>:"/\|?* or the control characters, no dot or space at the
  // end (Windows drops them), no device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with or
  // without an extension), a whole path of at most MAX_PATH_UNITS UTF-16 units, and names that
  // differ only by case are one name.
  WINDOWS,
};

// The longest path, in UTF-16 units, that a Windows program without long-path awareness can
// open: MAX_PATH (260) less the terminating zero.
constexpr std::size_t MAX_PATH_UNITS = 259;

// The rules of the file systems of the system this build runs on.
NameRules SystemNameRules();

// Why a file could not be read.
enum class ReadFault {
  NoFault,
  Missing,         // nothing of that name (errno ENOENT or ENOTDIR)
  Unexaminable,    // its type could not be learned (errno set)
  Folder,          // a folder, which is never read
  NotRegularFile,  // a FIFO, a device, a socket or anything else but a file, which is never opened
  Unopenable,      // it could not be opened (errno set)
  TooLarge,        // it holds more than the bound
  Unreadable,      // reading it failed (errno set)
};

// Reads the whole regular file at `path` into `content`, which holds what was read, or says
// why not. The type is checked before the file is opened and again on the open file, and the
// opening never waits, so a FIFO or a device never holds the caller up. A file larger than
// `maxBytes` is TooLarge, whether its size says so or its bytes do (it grew while read); a file
// that shrank while it was read gives what it had.
ReadFault ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content);

// Creates the file `path` for writing only when nothing is there, in one step: a file, a folder
// or a link there, even a dangling link, makes it fail with EEXIST, so nothing that exists is
// opened or followed. Returns the new file as a buffered binary stream, or null with errno set.
std::FILE* CreateNewFile(const std::string& path);

// Closes `stream`, which CreateNewFile made for `path`, and removes `path` when it is still that
// file: a file that someone put there meanwhile is never removed.
void RemoveCreatedFile(const std::string& path, std::FILE* stream);

// True when anything is at `path` (a file, a folder, a link, even a dangling one). False with
// errno ENOENT when nothing is there, or with another errno when it could not be learned.
bool PathIsTaken(const std::string& path);

// Gives the closed file at `from` the name `to` only while nothing is there, in one step where
// the file system can. On failure (false, errno set; EEXIST when something is at `to`) the file
// is where it was.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace platform
