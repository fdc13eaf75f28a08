#pragma once

// The real demo-server binary, started for one test.

#include <memory>
#include <string>
#include <vector>

#include "demo/tests/child_process.h"

namespace demo::testing {

class ServerProcess {
 public:
  // Starts demo-server with `arguments` and waits for its "PORT=<n>" line. Throws when the
  // server exits or stays silent for ten seconds instead.
  explicit ServerProcess(const std::vector<std::string>& arguments = {});

  // Returns the port from the "PORT=" line.
  unsigned Port() const { return port_; }

  // Returns the running server process.
  ChildProcess& Process() { return *process_; }

 private:
  std::unique_ptr<ChildProcess> process_;
  unsigned port_ = 0;
};

// Returns the path of the demo-server binary under test.
std::string ServerBinary();

}  // namespace demo::testing
