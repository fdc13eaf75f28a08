#pragma once

// The script dialogs of one browser's pages (alert, confirm, prompt and the question before
// leaving a page). WebView2's own dialogs are off, so every dialog a page opens comes here:
// a page that opens them in a loop is answered unseen once it reaches the limit
// (base/script_dialog_limit.h), as on Linux; any other dialog is put to the client's script
// dialog handler and, when the client does not take it, shown as a message box of the desktop
// over the host window. Main thread.

#include <string>

#include "base/script_dialog_limit.h"
#include "engine/cef_browser.h"
#include "engine/cef_client.h"
#include "engine/cef_ref_ptr.h"
#include "engine/webview2/webview2_api.h"

namespace engine_webview2 {

// What a page's dialog asks.
struct ScriptDialogRequest {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  std::string address;
  std::wstring message;
  std::wstring defaultText;
};

// Shows `request` to the player over `owner` and waits for the answer: true when the player
// accepted (OK), with a prompt's text in `text`. Main thread.
using NativeScriptDialog = bool (*)(HWND owner, const ScriptDialogRequest& request,
                                    std::wstring* text);

// The player's dialog over `owner` (a NativeScriptDialog), titled 网页消息: a message box of the
// desktop with OK (alert) or OK and Cancel (confirm; the question before leaving, in Chinese),
// and for a prompt a dialog of the same look whose text field starts with the proposed answer.
bool ShowScriptDialog(HWND owner, const ScriptDialogRequest& request, std::wstring* text);

// Replaces the message boxes with `dialog` (null puts them back), for tests, which cannot
// answer a modal box. Main thread.
void UseNativeScriptDialog(NativeScriptDialog dialog);

class ScriptDialogs {
 public:
  // Answers the dialog `args` describes, which a page of `browser` opened: unseen when the limit
  // says so (a confirm and a prompt as cancelled, the question before leaving as "leave", with
  // one line on standard error the first time in a run); otherwise later, from a task of its own
  // under WebView2's deferral, with the answer of `client`'s script dialog handler or else of
  // the player in a message box over `owner`. Always S_OK: WebView2 keeps the page waiting until
  // the answer.
  HRESULT Open(ICoreWebView2ScriptDialogOpeningEventArgs* args, CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefClient> client, HWND owner);

 private:
  ScriptDialogLimit limit;
};

}  // namespace engine_webview2
