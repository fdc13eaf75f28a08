// The SDK's header compiles here with the project's warnings as errors, EventToken.h of our own
// included: only WebView2.h itself is a system header (it names MSVC's pragmas).

#include "engine/webview2/webview2_api.h"

static_assert(sizeof(EventRegistrationToken) == sizeof(__int64));
