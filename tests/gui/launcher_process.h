#pragma once

// The real launcher executable started by a test from a deployment folder of its own: the
// executable, its engine module and "game/" in the folder, the artwork as its working folder.
// Output goes to files the test reads; the process is killed when the test is done with it.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gui {

struct Deployment {
  // Artwork files left out of the working folder, by name.
  std::vector<std::string> missingArtwork;
  // Extra command-line arguments for the launcher.
  std::vector<std::string> arguments;
  // Content of deployment.ini beside the executable; empty means no file.
  std::string deploymentFile;
  // Whether game/cefsimple (the demo game client) lies beside the executable.
  bool withGameClient = true;
  // Whether the engine module and the web process extension lie beside the executable, as they
  // are shipped.
  bool withEngineModule = true;
  // Variables set for the launcher ("NAME=VALUE"), beside the test's own environment.
  std::vector<std::string> environment;
  // The CPUs the launcher may run on, as taskset would pin it (its children inherit them); empty
  // leaves the test's own.
  std::vector<int> cpus;
  // Called with the deployment folder once it is filled, before the launcher starts, to change
  // what the case needs (a FIFO in place of a file, say).
  std::function<void(const std::string& folder)> prepare;
};

class LauncherProcess {
 public:
  explicit LauncherProcess(const Deployment& deployment = {});
  ~LauncherProcess();
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  // The deployment folder, which is also the working folder.
  const std::string& folder() const { return folder_; }
  // Where the deployment holds the web process extension (with the engine module only).
  std::string webProcessExtension() const;

  // Waits for the process to end and returns its exit code, or nothing on timeout or signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  bool IsRunning();
  // The launcher's process id.
  pid_t pid() const { return pid_; }
  // The variable ("NAME=value") in the environment of the launcher and of every process it
  // starts, unique to this launcher: the file where the game client records its arguments.
  std::string marker() const;
  std::string ReadStdout() const;
  std::string ReadStderr() const;
  // Starts the launcher once more from the same folder, as a player's second start would, waits
  // for that process to end and returns its exit code, or nothing when it still runs after the
  // timeout (it is killed then). Its output goes to "again-stdout.txt" and "again-stderr.txt".
  std::optional<int> StartAgain(std::chrono::milliseconds timeout,
                                const std::vector<std::string>& environment = {});
  std::string ReadAgainStderr() const;

  // What the game client wrote of its arguments ("ARG <n> <argument>" lines), one entry per
  // start of the game client.
  std::vector<std::string> GameStarts() const;

 private:
  // Starts the executable of the folder with its output in the two files.
  pid_t Spawn(const std::string& out, const std::string& err,
              const std::vector<std::string>& environment) const;

  std::string folder_;
  std::vector<std::string> arguments_;
  std::vector<int> cpus_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace gui
