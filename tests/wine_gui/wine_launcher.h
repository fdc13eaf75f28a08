#pragma once

// The Windows launcher of the cross build, run by a Linux test under wine64 on the X server of
// the test's session (scripts/xvfb-session.sh): each WineLauncher has a Wine prefix of its own,
// copied from the build's prepared one, and a deployment folder of its own, copied from the
// build's launcher folder, so a case can change either. Its Wine processes end with it.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace wine_gui {

struct WineDeployment {
  // Whether the engine module a case names lies beside the executable: empty for none, as the
  // Windows build has no browser here; else the path of a module to copy in under the module's
  // name.
  std::string engineModule;
  // Files of the build to copy in beside the executable under their own names (the real engine
  // module and its WebView2Loader.dll, say).
  std::vector<std::string> besideExecutable;
  // A program to copy in as game\cefsimple.exe; empty for none.
  std::string gameClient;
  // Register this program as the prefix's http and https handler; empty for none.
  std::string urlHandler;
  // Variables set for the Wine processes ("NAME=VALUE"); "{root}" in a value stands for the
  // case's folder.
  std::vector<std::string> environment;
  // The content of deployment.ini beside the executable; empty keeps the build's.
  std::string deploymentFile;
};

class WineLauncher {
 public:
  explicit WineLauncher(const WineDeployment& deployment = {});
  // Kills what still runs of the prefix (wineserver -k) and removes the case's folders.
  ~WineLauncher();
  WineLauncher(const WineLauncher&) = delete;
  WineLauncher& operator=(const WineLauncher&) = delete;

  // The case's folder, holding prefix/, deploy/ (the launcher's folder and working folder) and
  // the output files.
  const std::string& root() const { return root_; }
  std::string deployFolder() const { return root_ + "/deploy"; }

  // Starts velk-launcher.exe from the deployment folder; its standard output and error go to
  // "<name>-stdout.txt" and "<name>-stderr.txt" in the case's folder.
  void Start(const std::string& name = "launcher");
  // Waits for the first start's wine64 process to end; its exit code, or nothing on timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  bool IsRunning();
  // Starts the launcher again from the same folder and waits for that start to end.
  std::optional<int> StartAgain(std::chrono::milliseconds timeout);

  // Runs a Windows program of the build in the same prefix and waits for it; its standard
  // output, or nothing when it failed or did not end in time.
  std::optional<std::string> RunProgram(const std::vector<std::string>& argv,
                                        std::chrono::milliseconds timeout);

  std::string ReadStdout(const std::string& name = "launcher") const;
  std::string ReadStderr(const std::string& name = "launcher") const;
  // The launcher's diagnostic log in the prefix (%LOCALAPPDATA%\velk-launcher\launcher.log).
  std::string ReadLog() const;

 private:
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& out,
              const std::string& err) const;
  std::vector<std::string> Environment() const;

  std::string root_;
  std::string prefix_;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// The files of the Windows build and the sources that the cases use.
std::string WindowsBuildPath(const std::string& relative);
std::string SourcePath(const std::string& relative);

// A file's whole content; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace wine_gui
