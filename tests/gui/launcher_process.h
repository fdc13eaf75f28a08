#pragma once

// The real launcher executable started by a test from a deployment folder of its own: the
// executable and "game/" in the folder, the artwork as its working folder. Output goes to files
// the test reads; the process is killed when the test is done with it.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace gui {

struct Deployment {
  // Artwork files left out of the working folder, by name.
  std::vector<std::string> missingArtwork;
  // Extra command-line arguments for the launcher.
  std::vector<std::string> arguments;
};

class LauncherProcess {
 public:
  explicit LauncherProcess(const Deployment& deployment = {});
  ~LauncherProcess();
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  // The deployment folder, which is also the working folder.
  const std::string& folder() const { return folder_; }

  // Waits for the process to end and returns its exit code, or nothing on timeout or signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  bool IsRunning();
  std::string ReadStdout() const;
  std::string ReadStderr() const;

 private:
  std::string folder_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace gui
