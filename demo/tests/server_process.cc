/*
 * Runs the server as a child process and learns its port from the first line read, so construction
 * completes only once a port is known.
 */
#include "demo/tests/server_process.h"

#include <stdexcept>

namespace demo::testing {

std::string ServerBinary() {
  return DEMO_SERVER_BINARY;
}

ServerProcess::ServerProcess(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {ServerBinary()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  process_ = std::make_unique<ChildProcess>(argv);
  const std::optional<std::string> line = process_->ReadLine(std::chrono::seconds(10));
  if (!line || !line->starts_with("PORT=")) {
    throw std::runtime_error("demo-server did not announce its port; it said: " +
                             line.value_or("") + process_->Stderr());
  }
  // Skips the five characters of "PORT=", so "PORT=8123" gives 8123; stoul throws when no number
  // follows.
  port_ = static_cast<unsigned>(std::stoul(line->substr(5)));
}

}  // namespace demo::testing
