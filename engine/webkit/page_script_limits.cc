#include "engine/webkit/page_script_limits.h"

#include <string>
#include <utility>

#include "engine/webkit/engine_log.h"

namespace engine_webkit {
namespace {

// The script world, the message channel and the event between the two scripts; the names are
// the binding's own.
constexpr const char* WORLD_NAME = "velk-player-action";
constexpr const char* CHANNEL_NAME = "velkPlayerAction";

// Runs in the page's own world in every frame, before the page's scripts: the frame's print asks
// the binding's world of the same frame first. A page that reaches the engine's print some other
// way asks nothing, and its print is refused.
constexpr const char* PRINT_ASK_SCRIPT = R"js(
(function () {
  const print = window.print;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const target = window;
  window.print = function () {
    try { dispatch.call(target, new Event('velk-print-asked')); } catch (e) {}
    return print.apply(target, arguments);
  };
})();
)js";

// Runs in the binding's world in every frame, which the page's scripts cannot see or reach: it
// keeps the time of the player's last press in this frame (trusted events only), and when this
// frame's print asks, tells the binding that the press allows it, once.
constexpr const char* PLAYER_ACTION_SCRIPT = R"js(
(function () {
  const channel = window.webkit.messageHandlers.velkPlayerAction;
  let pressed = -Infinity;
  const note = function (event) {
    if (!event.isTrusted) return;
    if (event.type === 'keydown' && event.key !== 'Enter' && event.key !== ' ') return;
    pressed = performance.now();
  };
  window.addEventListener('mousedown', note, true);
  window.addEventListener('keydown', note, true);
  window.addEventListener('velk-print-asked', function () {
    if (performance.now() - pressed >= SPAN_MS) return;
    pressed = -Infinity;
    channel.postMessage('print');
  }, true);
})();
)js";

// How long a frame's word that it may print waits for the print it announces, which follows it
// at once.
constexpr std::chrono::seconds PRINT_ASK_SPAN{1};

bool IsActivationKey(guint key) {
  return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter ||
         key == GDK_KEY_space || key == GDK_KEY_KP_Space;
}

}  // namespace

PageScriptLimits::PageScriptLimits(WebKitWebView* view)
    : userContent(webkit_web_view_get_user_content_manager(view)) {
  gpointer instance = view;
  signals.Connect(instance, "button-press-event", G_CALLBACK(OnInput), this);
  signals.Connect(instance, "key-press-event", G_CALLBACK(OnInput), this);
  signals.Connect(instance, "permission-request", G_CALLBACK(OnPermissionRequest), this);
  signals.Connect(instance, "print", G_CALLBACK(OnPrint), this);
  signals.Connect(instance, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  signals.Connect(instance, "load-changed", G_CALLBACK(OnLoadChanged), this);

  // The handler is connected before the channel exists, so no message can arrive unheard.
  const std::string signal = std::string("script-message-received::") + CHANNEL_NAME;
  signals.Connect(userContent, signal.c_str(), G_CALLBACK(OnPlayerAction), this);
  webkit_user_content_manager_register_script_message_handler_in_world(userContent, CHANNEL_NAME,
                                                                       WORLD_NAME);
  const auto spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(USER_ACTIVATION_SPAN);
  std::string actionScript = PLAYER_ACTION_SCRIPT;
  const std::string placeholder = "SPAN_MS";
  actionScript.replace(actionScript.find(placeholder), placeholder.size(),
                       std::to_string(spanMs.count()));
  WebKitUserScript* action = webkit_user_script_new_for_world(
      actionScript.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD_NAME, nullptr, nullptr);
  webkit_user_content_manager_add_script(userContent, action);
  webkit_user_script_unref(action);
  WebKitUserScript* ask =
      webkit_user_script_new(PRINT_ASK_SCRIPT, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(userContent, ask);
  webkit_user_script_unref(ask);
}

PageScriptLimits::~PageScriptLimits() {
  signals.DisconnectAll();
  webkit_user_content_manager_unregister_script_message_handler_in_world(userContent, CHANNEL_NAME,
                                                                         WORLD_NAME);
}

gboolean PageScriptLimits::OnInput(GtkWidget* view, GdkEvent* event, gpointer data) {
  auto* self = static_cast<PageScriptLimits*>(data);
  // Only the keys that press a focused button count, so the Escape or the typing that answers a
  // dialog is no action on the page; neither is anything while a modal dialog of another window
  // (the print dialog) holds the input.
  if (event->type == GDK_KEY_PRESS && !IsActivationKey(event->key.keyval)) return FALSE;
  GtkWidget* grab = gtk_grab_get_current();
  if (grab != nullptr && gtk_widget_get_toplevel(grab) != gtk_widget_get_toplevel(view)) {
    return FALSE;
  }
  self->lastInput = std::chrono::steady_clock::now();
  self->hadInput = true;
  return FALSE;
}

void PageScriptLimits::OnPlayerAction(WebKitUserContentManager*, WebKitJavascriptResult*,
                                      gpointer data) {
  auto* self = static_cast<PageScriptLimits*>(data);
  self->printAsked = true;
  self->printAskedAt = std::chrono::steady_clock::now();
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
  // The frame's own word that the player pressed in it comes just ahead of its print; the view's
  // press is the binding's own check of the same. Both count for this print only. A word that no
  // print followed at once (the page's print failed before reaching the engine) does not wait for
  // a later print that reached the engine some other way.
  const bool asked = std::exchange(self->printAsked, false) &&
                     std::chrono::steady_clock::now() - self->printAskedAt < PRINT_ASK_SPAN;
  const bool pressed =
      self->hadInput && std::chrono::steady_clock::now() - self->lastInput < USER_ACTIVATION_SPAN;
  if (asked && pressed) {
    self->hadInput = false;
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
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* self = static_cast<PageScriptLimits*>(data);
  self->printAsked = false;
  self->clipboardReported = false;
  self->printReported = false;
}

}  // namespace engine_webkit
