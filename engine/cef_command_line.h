#pragma once

// The switches of a command line, which configure the engine and each browser.
//
// The command line is an argument vector, as a process receives it. Its syntax:
//   - The first element is the program and never a switch.
//   - "--name" is a switch without a value and "--name=value" one with a value; the name runs up
//     to the first "=", and the value may contain further "=" and be empty.
//   - An element that does not start with "--" is an argument, not a switch, and so is "--=x",
//     which has no name.
//   - A bare "--" ends the switches: everything after it is an argument.
//   - Names are case-sensitive, as is usual for POSIX programs.
//   - A switch given more than once keeps its last value.
// Elements are UTF-8; bytes that are not become U+FFFD.

#include <map>
#include <string>
#include <vector>

#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

class CefCommandLine final : public CefRefCounted {
 public:
  // A new command line without switches.
  static CefRefPtr<CefCommandLine> CreateCommandLine();

  // Replaces the switches with those of `argv`, program first.
  void InitFromArgv(const std::vector<std::string>& argv);

  // True when the switch `name` is present, with or without a value.
  bool HasSwitch(const CefString& name) const;

  // The value of the switch `name`; empty when it is absent or has no value.
  CefString GetSwitchValue(const CefString& name) const;

 private:
  CefCommandLine() = default;
  ~CefCommandLine() override = default;

  // Switch names and values in UTF-8, the form in which they arrive.
  std::map<std::string, std::string> switches;
};
