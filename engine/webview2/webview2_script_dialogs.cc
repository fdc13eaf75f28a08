#include "engine/webview2/webview2_script_dialogs.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "engine/cef_frame.h"
#include "engine/cef_jsdialog_handler.h"
#include "engine/cef_ref_counted.h"
#include "engine/webview2/com_object.h"
#include "engine/webview2/environment_options.h"
#include "engine/webview2/runtime_loader.h"
#include "platform/platform.h"

namespace engine_webview2 {

namespace {

// The main frame of the page that opened the dialog: WebView2 names only the page's address.
class DialogFrame final : public CefFrame, public CefRefCounted {
 public:
  explicit DialogFrame(std::string url) : url(std::move(url)) {}
  CefString GetURL() override { return CefString(url); }
  bool IsMain() override { return true; }

 private:
  const std::string url;
};

// The desktop's message box. A prompt has no text field there: it shows the page's proposed
// answer, and OK accepts that.
bool ShowMessageBox(HWND owner, const ScriptDialogRequest& request, std::wstring* text) {
  std::wstring body = request.message;
  UINT style = MB_OK | MB_ICONINFORMATION;
  switch (request.kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      style = MB_OKCANCEL | MB_ICONQUESTION;
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT:
      style = MB_OKCANCEL | MB_ICONQUESTION;
      if (!request.defaultText.empty()) body += L"\n\n" + request.defaultText;
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD:
      style = MB_OKCANCEL | MB_ICONQUESTION;
      body = L"要离开此页吗？您所做的更改可能不会保存。";
      break;
  }
  const int answer = ::MessageBoxW(owner, body.c_str(), L"网页消息", style | MB_SETFOREGROUND);
  *text = request.defaultText;
  return answer == IDOK;
}

NativeScriptDialog& CurrentNativeDialog() {
  static NativeScriptDialog dialog = ShowMessageBox;
  return dialog;
}

// The client's answer to `request`; false when it did not take the dialog. The question before
// leaving has no handler call of its own and is always the player's.
bool AskClient(const CefRefPtr<CefClient>& client, const CefRefPtr<CefBrowser>& browser,
               const ScriptDialogRequest& request, bool* accepted, std::wstring* text) {
  CefRefPtr<CefJSDialogHandler> handler = client->GetJSDialogHandler();
  if (!handler) return false;
  CefRefPtr<CefFrame> frame = new DialogFrame(request.address);
  const CefString message(request.message);
  switch (request.kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      *accepted = true;
      return handler->OnJSAlert(browser, frame, message);
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      return handler->OnJSConfirm(browser, frame, message, *accepted);
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT: {
      CefString result;
      const bool handled = handler->OnJSPrompt(browser, frame, message,
                                               CefString(request.defaultText), *accepted, result);
      *text = result.ToWString();
      return handled;
    }
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD:
      return false;
  }
  return false;
}

std::wstring TakeText(
    HRESULT (STDMETHODCALLTYPE ICoreWebView2ScriptDialogOpeningEventArgs::*get)(LPWSTR*),
    ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  LPWSTR text = nullptr;
  if (FAILED((args->*get)(&text))) return std::wstring();
  return TakeString(text);
}

}  // namespace

void UseNativeScriptDialog(NativeScriptDialog dialog) {
  CurrentNativeDialog() = dialog != nullptr ? dialog : ShowMessageBox;
}

HRESULT ScriptDialogs::Open(ICoreWebView2ScriptDialogOpeningEventArgs* args,
                            CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                            HWND owner) {
  ScriptDialogRequest request;
  args->get_Kind(&request.kind);
  request.address = Narrow(TakeText(&ICoreWebView2ScriptDialogOpeningEventArgs::get_Uri, args));
  request.message = TakeText(&ICoreWebView2ScriptDialogOpeningEventArgs::get_Message, args);
  request.defaultText = TakeText(&ICoreWebView2ScriptDialogOpeningEventArgs::get_DefaultText, args);

  switch (limit.Judge(std::chrono::steady_clock::now())) {
    case ScriptDialogLimit::Verdict::Show:
      break;
    case ScriptDialogLimit::Verdict::SuppressFirst:
      std::fprintf(stderr,
                   "velk-launcher: engine: a page keeps opening script dialogs; its further ones "
                   "are not shown\n");
      [[fallthrough]];
    case ScriptDialogLimit::Verdict::Suppress:
      // Answered as if cancelled, except that the page may always be left: a suppressed
      // question before leaving lets the player go.
      if (request.kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) args->Accept();
      return S_OK;
  }

  // The answer comes from a task of its own: a client's handler or a message box may take long
  // and runs a loop of its own, which must not run inside WebView2's event.
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.Receive())) || !deferral) return S_OK;
  ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs> held(args);
  platform::PostTask([held, deferral, browser, client, owner, request] {
    bool accepted = false;
    std::wstring text;
    if (!AskClient(client, browser, request, &accepted, &text)) {
      accepted = CurrentNativeDialog()(owner, request, &text);
    }
    if (accepted) {
      if (request.kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT) {
        held->put_ResultText(text.c_str());
      }
      held->Accept();
    }
    deferral->Complete();
  });
  return S_OK;
}

}  // namespace engine_webview2
