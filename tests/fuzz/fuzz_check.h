#pragma once

// Invariant checks for the fuzz targets. A broken invariant is reported through the sanitizer
// runtime's report channel and then aborts, so libFuzzer keeps the input that broke it. The
// report channel is used rather than standard error because the fuzzers run with the target's
// standard error closed (the code under test writes a line there for every input it refuses),
// and libFuzzer points that channel at its own copy of standard error.

#include <sanitizer/common_interface_defs.h>

#include <cstdlib>
#include <string>

namespace fuzz {

// `bytes` in double quotes, with printable ASCII as it is and every other byte (and the quote
// and backslash) written as an escape, so a report shows exactly what the input held.
inline std::string Quoted(const std::string& bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      quoted += c;
    } else {
      quoted += "\\x";
      quoted += HEX[byte >> 4];
      quoted += HEX[byte & 0xF];
    }
  }
  return quoted + "\"";
}

// Reports that `what` did not hold at `file`:`line` and aborts the process.
[[noreturn]] inline void Fail(const char* file, int line, const std::string& what) {
  const std::string report =
      std::string("invariant broken at ") + file + ":" + std::to_string(line) + ": " + what;
  __sanitizer_report_error_summary(report.c_str());
  std::abort();
}

}  // namespace fuzz

// Checks an invariant of the code under test. `what` says what should have held; it is built
// only when the check fails, so it may quote the values seen at no cost to the fuzzing speed.
#define FUZZ_CHECK(condition, what)                             \
  do {                                                          \
    if (!(condition)) ::fuzz::Fail(__FILE__, __LINE__, (what)); \
  } while (false)
