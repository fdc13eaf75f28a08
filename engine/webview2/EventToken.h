#pragma once

// What the Windows SDK's EventToken.h gives WebView2.h, which MinGW-w64 does not ship: the token
// that an add_ method of a WebView2 interface hands back and its remove_ method takes.

// The registration of one event handler; only the registering object knows what the value means.
typedef struct EventRegistrationToken {
  __int64 value;
} EventRegistrationToken;
