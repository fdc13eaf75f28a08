#pragma once

// How the engine reaches the network. The values are the ones the engine exchanges.

#include <cstdint>

enum ProxyType : std::int32_t {
  // Connect directly, without a proxy.
  PROXY_TYPE_DIRECT = 0,
  // Use the proxies of the proxy list.
  PROXY_TYPE_NAMED = 1,
  // Use the proxy auto-configuration script that the proxy list names.
  PROXY_TYPE_PAC = 2,
};
