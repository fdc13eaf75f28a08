#include "demo/server/session_token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace demo {

std::string NewSessionToken() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A predictable token would be worse than no server, and the kernel source does not fail
      // on a working system.
      std::perror("demo-server: getrandom");
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string token;
  for (std::uint8_t byte : bytes) {
    token += DIGITS[byte >> 4];
    token += DIGITS[byte & 0xf];
  }
  return token;
}

}  // namespace demo
