#include "download/exclusive_file.h"

#include <fcntl.h>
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

}  // namespace

CandidateResult CreateReservedFiles(const std::string& path, ReservedFiles& files) {
  const int reservation = CreateNewFile(path);
  if (reservation < 0) return IsTaken(errno) ? CandidateResult::TAKEN : Refuse("create", path);
  const std::string partPath = path + PART_SUFFIX;
  const int part = CreateNewFile(partPath);
  if (part < 0) {
    const int error = errno;
    DropReservation(path, reservation);
    errno = error;
    return IsTaken(error) ? CandidateResult::TAKEN : Refuse("create", partPath);
  }
  std::FILE* stream = fdopen(part, "wb");
  if (stream == nullptr) {
    const CandidateResult refused = Refuse("write", partPath);
    DropReservation(partPath, part);
    DropReservation(path, reservation);
    return refused;
  }
  files.reservation = reservation;
  files.part = stream;
  return CandidateResult::CREATED;
}

void DropReservation(const std::string& path, int reservation) {
  if (reservation < 0) return;
  struct stat held {};
  struct stat named {};
  // The name is removed only while it still leads to the very file this download created, so a
  // file that someone put there meanwhile is never removed.
  if (fstat(reservation, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    unlink(path.c_str());
  }
  close(reservation);
}

bool MoveIntoReservation(const std::string& partPath, const std::string& path, int reservation) {
  if (renameat2(AT_FDCWD, partPath.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    DropReservation(partPath, reservation);
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  if (std::rename(partPath.c_str(), path.c_str()) != 0) return false;
  close(reservation);
  return true;
}
