// The file operations of platform/files.h on POSIX, with the Linux rename that never replaces.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/files.h"

namespace platform {
namespace {

// True when the file system has no such operation at all, as opposed to refusing this one.
bool Unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM;
}

}  // namespace

NameRules SystemNameRules() {
  return NameRules::POSIX;
}

ReadFault ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content) {
  content.clear();
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? ReadFault::Missing : ReadFault::Unexaminable;
  }
  if (S_ISDIR(status.st_mode)) return ReadFault::Folder;
  if (!S_ISREG(status.st_mode)) return ReadFault::NotRegularFile;
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return errno == ENOENT ? ReadFault::Missing : ReadFault::Unopenable;
  ReadFault fault = ReadFault::NoFault;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    fault = ReadFault::NotRegularFile;
  } else if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
    fault = ReadFault::TooLarge;
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(file, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fault = ReadFault::Unreadable;
      if (got <= 0) break;
      content.append(buffer, static_cast<std::size_t>(got));
      if (content.size() > maxBytes) {
        fault = ReadFault::TooLarge;
        break;
      }
    }
  }
  const int error = errno;
  close(file);
  errno = error;
  return fault;
}

// O_EXCL makes the existence check and the creation one step, and it refuses a link at the path
// whether or not the link leads anywhere; O_NOFOLLOW says the same for readers.
std::FILE* CreateNewFile(const std::string& path) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file < 0) {
    if (errno == EISDIR) errno = EEXIST;
    return nullptr;
  }
  std::FILE* stream = fdopen(file, "wb");
  if (stream == nullptr) {
    const int error = errno;
    unlink(path.c_str());
    close(file);
    errno = error;
  }
  return stream;
}

void RemoveCreatedFile(const std::string& path, std::FILE* stream) {
  struct stat held {};
  struct stat named {};
  if (fstat(fileno(stream), &held) == 0 && lstat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    unlink(path.c_str());
  }
  std::fclose(stream);
}

bool PathIsTaken(const std::string& path) {
  struct stat existing {};
  return lstat(path.c_str(), &existing) == 0;
}

// renameat2 with RENAME_NOREPLACE, or where the file system lacks it a hard link and the
// source's removal. Where the file system has neither, the name is checked and the file
// renamed, which can lose only to a file made in between by another program.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (!Unsupported(errno)) return false;
  // link() fails with EEXIST rather than replace what is there.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (!Unsupported(errno)) return false;
  if (PathIsTaken(to)) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace platform
