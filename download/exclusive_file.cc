#include "download/exclusive_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// O_EXCL makes the existence check and the creation one step, and it refuses a link at the path
// whether or not the link leads anywhere; O_NOFOLLOW says the same for readers. Returns the
// descriptor, or -1 with errno set.
int CreateNewFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool IsTaken(int error) {
  return error == EEXIST || error == EISDIR;
}

CandidateResult Refuse(const char* what, const std::string& path) {
  std::fprintf(stderr, "velk-launcher: cannot %s the download file %s: %s\n", what, path.c_str(),
               std::strerror(errno));
  return CandidateResult::REFUSED;
}

// Removes `path` when it is still the file that `descriptor` refers to, and closes the
// descriptor: a file that someone put there meanwhile is never removed.
void RemoveOwnFile(const std::string& path, int descriptor) {
  struct stat held {};
  struct stat named {};
  if (fstat(descriptor, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    unlink(path.c_str());
  }
  close(descriptor);
}

// True when the file system has no such operation at all, as opposed to refusing this one.
bool Unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EPERM;
}

}  // namespace

CandidateResult CreateReservedFiles(const std::string& path, ReservedFiles& files) {
  const std::string partPath = path + PART_SUFFIX;
  const int part = CreateNewFile(partPath);
  if (part < 0) return IsTaken(errno) ? CandidateResult::TAKEN : Refuse("create", partPath);
  // The companion is made first, so two downloads that want one name cannot both pass the check
  // of the final name: the second finds the first one's companion.
  struct stat existing {};
  if (lstat(path.c_str(), &existing) == 0 || errno != ENOENT) {
    const int error = errno;
    RemoveOwnFile(partPath, part);
    errno = error;
    return CandidateResult::TAKEN;
  }
  std::FILE* stream = fdopen(part, "wb");
  if (stream == nullptr) {
    const CandidateResult refused = Refuse("write", partPath);
    RemoveOwnFile(partPath, part);
    return refused;
  }
  files.part = stream;
  return CandidateResult::CREATED;
}

bool MovePartToFinalName(const std::string& partPath, const std::string& path) {
  if (renameat2(AT_FDCWD, partPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (!Unsupported(errno)) return false;
  // link() fails with EEXIST rather than replace what is there.
  if (link(partPath.c_str(), path.c_str()) == 0) {
    unlink(partPath.c_str());
    return true;
  }
  if (!Unsupported(errno)) return false;
  struct stat existing {};
  if (lstat(path.c_str(), &existing) == 0) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return std::rename(partPath.c_str(), path.c_str()) == 0;
}
