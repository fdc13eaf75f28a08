#pragma once

// What this process holds open and how large a file it may write, each in the system's own
// terms: the cases that check that a download's file is closed, or that a write that cannot be
// finished counts as a failure, run on every system.

#include <cstdint>
#include <string>

namespace test_support {

// True when this process holds the file at `path` open.
bool IsOpenHere(const std::string& path);

// While it lives, files this process writes cannot grow past `bytes`: a write past the limit
// fails as on a full disk, instead of ending the process. Where the system has no such limit,
// available() is false and nothing is limited.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool available() const { return available_; }

 private:
  bool available_ = false;
  std::uint64_t saved_ = 0;
  void (*savedSignal_)(int) = nullptr;
};

}  // namespace test_support
