#pragma once

// What a page's scripts may not do in a browser's view on their own, whatever the browser's
// settings say:
// - read the clipboard: every clipboard permission request (the asynchronous clipboard API's
//   read, a paste that a script asks for) is denied; the settings table keeps WebKit's own
//   script clipboard access off, so a copy happens only through the player (a key, or a button
//   the player clicks);
// - print without an action of the player's: a print is let through to WebKit's print dialog
//   only within USER_ACTIVATION_SPAN after the player pressed a mouse button or a key in the
//   view, as a page's print button does; any other print does nothing;
// - keep the player in a loop of script dialogs: after the third in a short time, a page's
//   dialogs are answered unseen until the view shows another page (ScriptDialogLimit).
// Each refusal kind is reported once per page on standard error.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>

#include "base/script_dialog_limit.h"
#include "engine/webkit/gobject_ptr.h"

namespace engine_webkit {

// How long a press of the player's lets the page print, like a browser's transient activation.
constexpr std::chrono::seconds USER_ACTIVATION_SPAN{2};

class PageScriptLimits {
 public:
  // Watches `view`, which must outlive this object or be destroyed after it. Connects ahead of
  // the view's own handlers.
  explicit PageScriptLimits(WebKitWebView* view);
  PageScriptLimits(const PageScriptLimits&) = delete;
  PageScriptLimits& operator=(const PageScriptLimits&) = delete;

  // Disconnects from the view.
  ~PageScriptLimits() = default;

 private:
  static gboolean OnInput(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                      gpointer self);
  static gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  SignalConnections signals;
  // When the player last pressed a button or a key in the view; nothing before the first.
  std::chrono::steady_clock::time_point lastInput;
  bool hadInput = false;
  ScriptDialogLimit dialogs;
  // Whether this page's refused clipboard read and print were reported yet.
  bool clipboardReported = false;
  bool printReported = false;
};

}  // namespace engine_webkit
