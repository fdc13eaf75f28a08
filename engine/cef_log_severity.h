#pragma once

// The lowest severity that the engine writes to its log. The values are the ones the engine
// exchanges; "disable" is 99, not the next number, so that it stays above any severity added
// later.

#include <cstdint>

enum LogSeverity : std::int32_t {
  LOG_SEVERITY_VERBOSE = -1,
  LOG_SEVERITY_INFO = 0,
  LOG_SEVERITY_WARNING = 1,
  LOG_SEVERITY_ERROR = 2,
  LOG_SEVERITY_ERROR_REPORT = 3,
  LOG_SEVERITY_DISABLE = 99,
};
