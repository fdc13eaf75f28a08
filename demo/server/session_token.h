#pragma once

// Session tokens that the login hands to the game page.

#include <string>

namespace demo {

// Returns 32 lowercase hex digits from the kernel's random source, so no two logins share a
// token and none can be guessed from another.
std::string NewSessionToken();

}  // namespace demo
