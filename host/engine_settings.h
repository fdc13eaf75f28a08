#pragma once

// Turns the engine switches of g_commandLine into the engine-wide settings and, when a proxy is
// asked for, into the application object that answers the engine's proxy questions.
//
// Switches and what they set:
//   "multi-threaded-message-loop"  presence sets multi_threaded_message_loop
//   "cache-path", "log-file", "javascript-flags"
//                                  the value is copied into the field of the same name
//   "user-agent", "product-version", "locale"
//                                  the same, when the value passes its check
//                                  (switch_value_checks.h): no control characters in the first
//                                  two, a language tag in the locale; a value that fails leaves
//                                  the field empty, with one line on standard error
//   "log-severity"                 "verbose" -1, "info" 0, "warning" 1, "error" 2,
//                                  "error-report" 3, "disable" 99; anything else gives 2
//   "graphics-implementation"      "angle" 0, "angle-command-buffer" 1, "desktop" 2,
//                                  "desktop-command-buffer" 3; anything else leaves the field
//   "local-storage-quota", "session-storage-quota"
//                                  the leading decimal number, clamped to the signed 32-bit
//                                  range and stored bit for bit (-1 is 4294967295); no digits
//                                  give 0
//   "proxy-type", "proxy-config"   "direct" asks for a direct connection; "named" or "pac" with
//                                  a non-empty "proxy-config" asks for that proxy; anything else
//                                  asks for none
// Values are compared byte for byte in UTF-8, case-sensitively.

#include "engine/cef_app.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_settings.h"

// Fills the switch-driven fields of `settings` and, when a proxy is asked for, replaces `app`
// with a new application object that answers with it. Leaves both untouched when g_commandLine
// is null. No other field is written.
void FillEngineSettings(CefSettings& settings, CefRefPtr<CefApp>& app);
