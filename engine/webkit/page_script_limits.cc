/*
 * Signal handlers on one view decide whether a page's request goes on to WebKit's default
 * handling: FALSE lets it through, TRUE ends it here. OnInput never consumes an event; it only
 * stamps the time that OnPrint later measures against. When a load commits, OnLoadChanged resets
 * the dialog limit and the report flags, while the input stamp carries over to the new page.
 */
#include "engine/webkit/page_script_limits.h"

#include "engine/webkit/engine_log.h"

namespace engine_webkit {

PageScriptLimits::PageScriptLimits(WebKitWebView* view) {
  gpointer instance = view;
  signals.Connect(instance, "button-press-event", G_CALLBACK(OnInput), this);
  signals.Connect(instance, "key-press-event", G_CALLBACK(OnInput), this);
  signals.Connect(instance, "permission-request", G_CALLBACK(OnPermissionRequest), this);
  signals.Connect(instance, "print", G_CALLBACK(OnPrint), this);
  signals.Connect(instance, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  signals.Connect(instance, "load-changed", G_CALLBACK(OnLoadChanged), this);
}

gboolean PageScriptLimits::OnInput(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<PageScriptLimits*>(data);
  self->lastInput = std::chrono::steady_clock::now();
  self->hadInput = true;
  return FALSE;
}

gboolean PageScriptLimits::OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                               gpointer data) {
  // Other kinds of permission request are left to whatever handles the signal next.
  if (!WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return FALSE;
  auto* self = static_cast<PageScriptLimits*>(data);
  // Returning TRUE claims the request as handled, so it has to be answered here.
  webkit_permission_request_deny(request);
  if (!self->clipboardReported) {
    self->clipboardReported = true;
    ReportEngineNotice(LOG_SEVERITY_WARNING,
                       "a page asked to read the clipboard; pages never read it");
  }
  return TRUE;
}

gboolean PageScriptLimits::OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  auto* self = static_cast<PageScriptLimits*>(data);
  // hadInput is tested first because a default lastInput is the clock's epoch, which may lie close
  // to now. The bound is strict: a press 1.9 s ago lets the print through, one exactly 2 s ago
  // does not.
  if (self->hadInput && std::chrono::steady_clock::now() - self->lastInput < USER_ACTIVATION_SPAN) {
    return FALSE;
  }
  if (!self->printReported) {
    self->printReported = true;
    ReportEngineNotice(LOG_SEVERITY_WARNING,
                       "a page asked to print without the player's action; nothing is printed");
  }
  return TRUE;
}

gboolean PageScriptLimits::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                          gpointer data) {
  auto* self = static_cast<PageScriptLimits*>(data);
  switch (self->dialogs.Judge(std::chrono::steady_clock::now())) {
    case ScriptDialogLimit::Verdict::Show:
      return FALSE;
    // Differs from Suppress only by the notice; both go on to the answer below.
    case ScriptDialogLimit::Verdict::SuppressFirst:
      ReportEngineNotice(LOG_SEVERITY_WARNING,
                         "a page keeps opening script dialogs; its further ones are not shown");
      break;
    case ScriptDialogLimit::Verdict::Suppress:
      break;
  }
  // Answered as if cancelled, except that the page may always be left: a suppressed question
  // before leaving lets the player go.
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    // An alert has no result to set, and a prompt left without a text gives the script null.
    case WEBKIT_SCRIPT_DIALOG_ALERT:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      break;
  }
  return TRUE;
}

void PageScriptLimits::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A load that fails before it commits leaves the old page in place, so that page's limits and
  // report flags stay.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* self = static_cast<PageScriptLimits*>(data);
  self->dialogs.PageChanged();
  self->clipboardReported = false;
  self->printReported = false;
}

}  // namespace engine_webkit
