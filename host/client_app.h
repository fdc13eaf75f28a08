#pragma once

// The application object that answers the engine's proxy questions. It is made only when the
// command line asks for a proxy; the engine sees it as its CefApp, whose proxy handler is the
// same object.

#include "engine/cef_app.h"
#include "engine/cef_proxy_type.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

// Makes a new application object that answers every address with `type` and, when `config` is
// not empty, with `config` as the proxy list. It keeps its own copy of `config`. The object can
// be used from any thread.
CefRefPtr<CefApp> MakeClientApp(ProxyType type, const CefString& config);
