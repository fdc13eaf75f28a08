#pragma once

// A recording default handler for web addresses, registered through the XDG MIME settings of the
// test session's temporary home: the launcher opens an address through the desktop's default
// handler exactly as it would on a user's desktop, and the recorder writes it to a file.

#include <string>
#include <vector>

namespace gui {

class UrlRecorder {
 public:
  // Registers the recorder as the handler of http and https addresses (and of the other
  // schemes given) in $XDG_DATA_HOME and $XDG_CONFIG_HOME, which the harness made temporary.
  explicit UrlRecorder(const std::vector<std::string>& extraSchemes = {});
  // Removes the registration.
  ~UrlRecorder();
  UrlRecorder(const UrlRecorder&) = delete;
  UrlRecorder& operator=(const UrlRecorder&) = delete;

  // Every address opened so far, oldest first.
  std::vector<std::string> Opened() const;
  // The environment of the handler's last start, as `env` prints it ("NAME=value" lines).
  std::string LastEnvironment() const;
  // What the handler's last start had as its standard error, as /proc/<pid>/fd/2 reads
  // ("pipe:[inode]", a file's path, "/dev/null"); empty before any start.
  std::string LastStandardError() const;
  // Waits until at least `count` addresses were opened and returns them all.
  std::vector<std::string> WaitForOpened(std::size_t count, int timeoutMilliseconds) const;

 private:
  std::string log_;
  std::string script_;
  std::string desktopFile_;
  std::string mimeApps_;
};

}  // namespace gui
