#pragma once

// Large generated downloads. The body is produced one chunk at a time as the connection drains,
// so a download of any size keeps only one chunk in memory.

#include <libsoup/soup.h>

#include <cstdint>

namespace demo {

// Answers `message` with a body of `length` pattern bytes (see pattern.h) and a matching
// Content-Length. The caller sets the status and every other header. A HEAD request gets the
// headers alone.
void StreamPatternBody(SoupServerMessage* message, std::uint64_t length);

}  // namespace demo
