#include "download/exclusive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CandidateResult CreateExclusiveFile(const std::string& path, std::FILE*& file) {
  // O_EXCL makes the existence check and the creation one step, and it refuses a link at the
  // path whether or not the link leads anywhere; O_NOFOLLOW says the same for readers.
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (errno == EEXIST || errno == EISDIR) return CandidateResult::TAKEN;
    std::fprintf(stderr, "velk-launcher: cannot create the download file %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return CandidateResult::REFUSED;
  }
  std::FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) {
    std::fprintf(stderr, "velk-launcher: cannot write the download file %s: %s\n", path.c_str(),
                 std::strerror(errno));
    close(descriptor);
    // The empty file stays: removing it by name could remove a file that replaced it meanwhile.
    return CandidateResult::REFUSED;
  }
  file = stream;
  return CandidateResult::CREATED;
}
