#include "download/exclusive_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

CandidateResult Refuse(const char* what, const std::string& path) {
  std::fprintf(stderr, "velk-launcher: cannot %s the download file %s: %s\n", what, path.c_str(),
               std::strerror(errno));
  return CandidateResult::REFUSED;
}

}  // namespace

CandidateResult CreateReservedFiles(const std::string& path, ReservedFiles& files) {
  const std::string partPath = path + PART_SUFFIX;
  std::FILE* part = platform::CreateNewFile(partPath);
  if (part == nullptr) {
    return errno == EEXIST ? CandidateResult::TAKEN : Refuse("create", partPath);
  }
  // The companion is made first, so two downloads that want one name cannot both pass the check
  // of the final name: the second finds the first one's companion.
  if (platform::PathIsTaken(path) || errno != ENOENT) {
    const int error = errno;
    platform::RemoveCreatedFile(partPath, part);
    errno = error;
    return CandidateResult::TAKEN;
  }
  files.part = part;
  return CandidateResult::CREATED;
}

bool MovePartToFinalName(const std::string& partPath, const std::string& path) {
  return platform::MoveWithoutReplacing(partPath, path);
}
