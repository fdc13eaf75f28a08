/*
 * Finds open files through the links in /proc/self/fd, and caps file sizes with the process's soft
 * limit, which the destructor puts back.
 */
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <system_error>

#include "tests/support/process_files.h"

namespace test_support {

bool IsOpenHere(const std::string& path) {
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", code)) {
    std::error_code unreadable;
    // The links hold absolute, resolved paths, so `path` matches only in that form.
    if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
  }
  return false;
}

// RLIMIT_FSIZE, with SIGXFSZ ignored so that the write fails with EFBIG instead.
FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  saved_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  // Ignored before the limit drops, so that no write in between can end the process.
  savedSignal_ = signal(SIGXFSZ, SIG_IGN);
  available_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  if (!available_) signal(SIGXFSZ, savedSignal_);
}

FileSizeLimit::~FileSizeLimit() {
  if (!available_) return;
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = saved_;
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, savedSignal_);
}

}  // namespace test_support
