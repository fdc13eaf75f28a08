#include "demo/tests/xvfb_display.h"

#include <stdexcept>

namespace demo::testing {

XvfbDisplay::XvfbDisplay() {
  // With -displayfd, Xvfb picks a free display number itself and writes it to standard output
  // once it is ready for clients, which avoids both guessing and racing for a number.
  server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  const std::optional<std::string> number = server_->ReadLine(std::chrono::seconds(10));
  if (!number || number->empty()) {
    throw std::runtime_error("Xvfb did not start: " + server_->Stderr());
  }
  name_ = ":" + *number;
}

}  // namespace demo::testing
