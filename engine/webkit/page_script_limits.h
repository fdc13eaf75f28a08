#pragma once

// What a page's scripts may not do in a browser's view on their own, whatever the browser's
// settings say:
// - read the clipboard: every clipboard permission request (the asynchronous clipboard API's
//   read, a paste that a script asks for) is denied; the settings table keeps WebKit's own
//   script clipboard access off, so a copy happens only through the player (a key, or a button
//   the player clicks);
// - print without an action of the player's: a print is let through to WebKit's print dialog
//   only within USER_ACTIVATION_SPAN after the player pressed a mouse button, Enter or Space in
//   the frame that prints, as a page's print button does, and each press allows one print; a
//   script in the binding's own world of each frame sees the frame's presses and tells the
//   binding when the frame's print may go. Any other print does nothing: an ad frame's after the
//   player clicked the form beside it, a second one after one press, one that reached the
//   engine's print without asking, one after a key that only answers a dialog (Escape), or
//   anything the player does while the print dialog holds the input;
// - keep the player in a loop of script dialogs: after the third within 20 seconds, the view's
//   dialogs are answered unseen until 20 seconds pass without one (ScriptDialogLimit), reloads
//   and other pages of the same view included.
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

  // Disconnects from the view and takes the binding's channel away.
  ~PageScriptLimits();

 private:
  static gboolean OnInput(GtkWidget* view, GdkEvent* event, gpointer self);
  static void OnPlayerAction(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                      gpointer self);
  static gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  WebKitUserContentManager* const userContent;
  SignalConnections signals;
  // A frame said that the player's press in it allows the print that follows, and when.
  bool printAsked = false;
  std::chrono::steady_clock::time_point printAskedAt;
  // When the player last pressed a button or a key in the view; nothing before the first.
  std::chrono::steady_clock::time_point lastInput;
  bool hadInput = false;
  ScriptDialogLimit dialogs;
  // Whether this page's refused clipboard read and print were reported yet.
  bool clipboardReported = false;
  bool printReported = false;
};

}  // namespace engine_webkit
