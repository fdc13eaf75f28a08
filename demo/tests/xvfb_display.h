#pragma once

// A private X server for one test program, so GUI tests neither need nor disturb the desktop.

#include <memory>
#include <string>

#include "demo/tests/child_process.h"

namespace demo::testing {

class XvfbDisplay {
 public:
  // Starts Xvfb on the first free display number with a 1280 x 800 screen and waits until it
  // accepts clients. Throws when it does not start within ten seconds.
  XvfbDisplay();

  // Returns the display name, such as ":5", for the DISPLAY variable.
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

}  // namespace demo::testing
