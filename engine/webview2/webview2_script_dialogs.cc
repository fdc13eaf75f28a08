#include "engine/webview2/webview2_script_dialogs.h"

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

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

constexpr wchar_t DIALOG_TITLE[] = L"网页消息";
constexpr int PROMPT_MESSAGE_ID = 100;
constexpr int PROMPT_TEXT_ID = 101;

// A dialog template in memory, built word by word as DLGTEMPLATE and DLGITEMTEMPLATE lay it out.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short width, short height, const wchar_t* title, WORD items) {
    AddDword(style);
    AddDword(0);
    words.push_back(items);
    AddShorts({0, 0, width, height});
    words.push_back(0);  // no menu
    words.push_back(0);  // the standard dialog class
    AddText(title);
    words.push_back(9);  // DS_SETFONT: the size and the face
    AddText(L"MS Shell Dlg");
  }

  // One control of a predefined class (0x80 button, 0x81 edit, 0x82 static).
  void Add(WORD controlClass, DWORD style, short x, short y, short width, short height, WORD id,
           const wchar_t* text) {
    if (words.size() % 2 != 0) words.push_back(0);  // each item starts on a DWORD
    AddDword(style | WS_CHILD | WS_VISIBLE);
    AddDword(0);
    AddShorts({x, y, width, height});
    words.push_back(id);
    words.push_back(0xFFFF);
    words.push_back(controlClass);
    AddText(text);
    words.push_back(0);  // no creation data
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }

 private:
  void AddDword(DWORD value) {
    words.push_back(LOWORD(value));
    words.push_back(HIWORD(value));
  }
  void AddShorts(std::initializer_list<short> values) {
    for (short value : values) words.push_back(static_cast<WORD>(value));
  }
  void AddText(const wchar_t* text) {
    for (; *text != 0; ++text) words.push_back(static_cast<WORD>(*text));
    words.push_back(0);
  }

  std::vector<WORD> words;
};

struct PromptState {
  const ScriptDialogRequest* request;
  std::wstring* text;
};

INT_PTR CALLBACK PromptProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const auto* state = reinterpret_cast<const PromptState*>(lParam);
      ::SetDlgItemTextW(dialog, PROMPT_MESSAGE_ID, state->request->message.c_str());
      ::SetDlgItemTextW(dialog, PROMPT_TEXT_ID, state->request->defaultText.c_str());
      ::SendDlgItemMessageW(dialog, PROMPT_TEXT_ID, EM_SETSEL, 0, -1);
      ::SetFocus(::GetDlgItem(dialog, PROMPT_TEXT_ID));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* state = reinterpret_cast<PromptState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        const HWND edit = ::GetDlgItem(dialog, PROMPT_TEXT_ID);
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
        *state->text = std::move(text);
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// A prompt: the page's message, a text field holding its proposed answer, OK and Cancel.
bool ShowPrompt(HWND owner, const ScriptDialogRequest& request, std::wstring* text) {
  DialogTemplate layout(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                        240, 92, DIALOG_TITLE, 4);
  layout.Add(0x0082, SS_LEFT | SS_NOPREFIX, 8, 8, 224, 36, PROMPT_MESSAGE_ID, L"");
  layout.Add(0x0081, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 8, 48, 224, 14, PROMPT_TEXT_ID, L"");
  layout.Add(0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, 128, 70, 50, 14, IDOK, L"确定");
  layout.Add(0x0080, BS_PUSHBUTTON | WS_TABSTOP, 182, 70, 50, 14, IDCANCEL, L"取消");
  std::wstring typed;
  PromptState state{&request, &typed};
  const INT_PTR answer =
      ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), layout.Get(), owner, &PromptProcedure,
                                reinterpret_cast<LPARAM>(&state));
  if (answer != IDOK) return false;
  *text = std::move(typed);
  return true;
}

}  // namespace

bool ShowScriptDialog(HWND owner, const ScriptDialogRequest& request, std::wstring* text) {
  std::wstring body = request.message;
  UINT style = MB_OK | MB_ICONINFORMATION;
  switch (request.kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      style = MB_OKCANCEL | MB_ICONQUESTION;
      break;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT:
      return ShowPrompt(owner, request, text);
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD:
      style = MB_OKCANCEL | MB_ICONQUESTION;
      body = L"要离开此页吗？您所做的更改可能不会保存。";
      break;
  }
  const int answer = ::MessageBoxW(owner, body.c_str(), DIALOG_TITLE, style | MB_SETFOREGROUND);
  *text = request.defaultText;
  return answer == IDOK;
}

namespace {

NativeScriptDialog& CurrentNativeDialog() {
  static NativeScriptDialog dialog = ShowScriptDialog;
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
  CurrentNativeDialog() = dialog != nullptr ? dialog : ShowScriptDialog;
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
