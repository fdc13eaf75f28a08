#pragma once

// Doubles of WebView2's COM objects for the binding's tests, written from the SDK's header
// (WebView2.h) and Microsoft's interface reference: the environment, the controller, the core
// view, its settings and the event arguments the binding reads. They keep what the binding sets
// and hand its handlers to the test, which plays WebView2's part by invoking them. A method the
// binding does not call answers E_NOTIMPL.

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/webview2/com_object.h"
#include "engine/webview2/environment_options.h"

namespace webview2_doubles {

using engine_webview2::ComPtr;

// Reference counting and QueryInterface for a double of `Interface` and the interfaces it
// continues (ICoreWebView2Settings3 answers for Settings and Settings2 as well).
template <typename Interface>
class Unknown : public Interface {
 public:
  explicit Unknown(std::initializer_list<const IID*> iids) : iids(iids) {}
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;
  virtual ~Unknown() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** result) override {
    if (result == nullptr) return E_POINTER;
    *result = nullptr;
    bool known = IsEqualIID(requested, IID_IUnknown);
    for (const IID* iid : iids) known = known || IsEqualIID(requested, *iid);
    if (!known) return E_NOINTERFACE;
    *result = static_cast<Interface*>(this);
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // A string handed out as WebView2 hands them: the caller frees it with CoTaskMemFree.
  static LPWSTR Copy(const std::wstring& text) { return engine_webview2::CopyForCaller(text); }

  // Keeps `handler` in `slot` and hands out a token.
  template <typename Handler>
  static HRESULT Add(ComPtr<Handler>& slot, Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_INVALIDARG;
    slot = handler;
    static std::atomic<__int64> next{1};
    token->value = next++;
    return S_OK;
  }

 private:
  const std::vector<const IID*> iids;
  std::atomic<ULONG> count{1};
};

class Settings final : public Unknown<ICoreWebView2Settings3> {
 public:
  Settings()
      : Unknown({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                 &IID_ICoreWebView2Settings3}) {}

  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) override {
    script = isScriptEnabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) override {
    webMessages = isWebMessageEnabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_AreDefaultScriptDialogsEnabled(BOOL* areDefaultScriptDialogsEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) override {
    scriptDialogs = areDefaultScriptDialogsEnabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) override {
    statusBar = isStatusBarEnabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) override {
    devTools = areDevToolsEnabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override {
    contextMenus = enabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) override {
    hostObjects = allowed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override {
    zoomControl = enabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) override {
    builtInErrorPage = enabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    userAgent = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    browserKeys = value;
    return S_OK;
  }

  // What WebView2 starts with: every setting on, its own user agent.
  BOOL script = TRUE;
  BOOL webMessages = TRUE;
  BOOL scriptDialogs = TRUE;
  BOOL statusBar = TRUE;
  BOOL devTools = TRUE;
  BOOL contextMenus = TRUE;
  BOOL hostObjects = TRUE;
  BOOL zoomControl = TRUE;
  BOOL builtInErrorPage = TRUE;
  BOOL browserKeys = TRUE;
  std::wstring userAgent;
};

class NavigationStartingArgs final : public Unknown<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs() : Unknown({&IID_ICoreWebView2NavigationStartingEventArgs}) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = Copy(this->uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override {
    *isUserInitiated = userInitiated;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) override {
    *isRedirected = redirected;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancelled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) override {
    *navigationId = id;
    return S_OK;
  }

  std::wstring uri;
  BOOL userInitiated = FALSE;
  BOOL redirected = FALSE;
  UINT64 id = 0;
  BOOL cancelled = FALSE;
};

class NavigationCompletedArgs final : public Unknown<ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  NavigationCompletedArgs()
      : Unknown({&IID_ICoreWebView2NavigationCompletedEventArgs,
                 &IID_ICoreWebView2NavigationCompletedEventArgs2}) {}

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) override {
    *isSuccess = success;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) override {
    *webErrorStatus = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) override {
    *navigationId = id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) override {
    *value = httpStatus;
    return S_OK;
  }

  BOOL success = TRUE;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  UINT64 id = 0;
  int httpStatus = 200;
};

// A deferral as NewWindowRequested and ScriptDialogOpening hand it out: counts its completions.
class Deferral final : public Unknown<ICoreWebView2Deferral> {
 public:
  Deferral() : Unknown({&IID_ICoreWebView2Deferral}) {}

  HRESULT STDMETHODCALLTYPE Complete(void) override {
    ++completions;
    return S_OK;
  }

  int completions = 0;
};

class NewWindowRequestedArgs final : public Unknown<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowRequestedArgs() : Unknown({&IID_ICoreWebView2NewWindowRequestedEventArgs}) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = Copy(this->uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) override {
    newWindowSet = newWindow != nullptr;
    this->newWindow = newWindow;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    this->handled = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = this->handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) override {
    *isUserInitiated = userInitiated;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    if (!this->deferral) this->deferral = ComPtr<Deferral>::Adopt(new Deferral());
    *deferral = this->deferral.get();
    (*deferral)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) override {
    return E_NOTIMPL;
  }

  std::wstring uri;
  BOOL userInitiated = FALSE;
  BOOL handled = FALSE;
  bool newWindowSet = false;
  // The view given as the new window, and the deferral handed out (none before GetDeferral).
  ComPtr<ICoreWebView2> newWindow;
  ComPtr<Deferral> deferral;
};

class ProcessFailedArgs final : public Unknown<ICoreWebView2ProcessFailedEventArgs> {
 public:
  ProcessFailedArgs() : Unknown({&IID_ICoreWebView2ProcessFailedEventArgs}) {}

  HRESULT STDMETHODCALLTYPE
  get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
    *value = kind;
    return S_OK;
  }

  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
};

class SourceChangedArgs final : public Unknown<ICoreWebView2SourceChangedEventArgs> {
 public:
  SourceChangedArgs() : Unknown({&IID_ICoreWebView2SourceChangedEventArgs}) {}

  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override {
    *value = TRUE;
    return S_OK;
  }
};

class AcceleratorKeyArgs final : public Unknown<ICoreWebView2AcceleratorKeyPressedEventArgs2> {
 public:
  AcceleratorKeyArgs()
      : Unknown({&IID_ICoreWebView2AcceleratorKeyPressedEventArgs,
                 &IID_ICoreWebView2AcceleratorKeyPressedEventArgs2}) {}

  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) override {
    *keyEventKind = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) override {
    *virtualKey = key;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* physicalKeyStatus) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsBrowserAcceleratorKeyEnabled(BOOL* value) override {
    *value = browserKey;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsBrowserAcceleratorKeyEnabled(BOOL value) override {
    browserKey = value;
    return S_OK;
  }

  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
  UINT key = 0;
  BOOL handled = FALSE;
  // As AreBrowserAcceleratorKeysEnabled left it: off.
  BOOL browserKey = FALSE;
};

class PermissionRequestedArgs final : public Unknown<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  PermissionRequestedArgs() : Unknown({&IID_ICoreWebView2PermissionRequestedEventArgs}) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = Copy(this->uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* value) override {
    *value = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* value) override {
    *value = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
    state = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    return E_NOTIMPL;
  }

  std::wstring uri;
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  // DEFAULT leaves WebView2's own handling: its prompt to the player.
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

class ScriptDialogArgs final : public Unknown<ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  ScriptDialogArgs() : Unknown({&IID_ICoreWebView2ScriptDialogOpeningEventArgs}) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    *value = Copy(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* value) override {
    *value = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* value) override {
    *value = Copy(message);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Accept() override {
    ++accepts;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* value) override {
    *value = Copy(defaultText);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* value) override {
    *value = Copy(resultText);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR value) override {
    resultText = value != nullptr ? value : L"";
    return S_OK;
  }
  // Hands out one deferral, kept here for the test to look at.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** value) override {
    if (value == nullptr) return E_POINTER;
    if (!deferral) deferral = ComPtr<Deferral>::Adopt(new Deferral());
    deferral->AddRef();
    *value = deferral.get();
    return S_OK;
  }

  std::wstring uri;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  std::wstring message;
  std::wstring defaultText;
  std::wstring resultText;
  int accepts = 0;
  ComPtr<Deferral> deferral;
};

// A download in progress, as WebView2 reports it; the test plays WebView2 by writing the file at
// the path the binding set and invoking the handlers.
class DownloadOperation final : public Unknown<ICoreWebView2DownloadOperation> {
 public:
  DownloadOperation() : Unknown({&IID_ICoreWebView2DownloadOperation}) {}

  HRESULT STDMETHODCALLTYPE
  add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* eventHandler,
                           EventRegistrationToken* token) override {
    return Add(bytesChanged, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) override {
    bytesChanged = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_EstimatedEndTimeChanged(ICoreWebView2EstimatedEndTimeChangedEventHandler* eventHandler,
                              EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* eventHandler,
                                             EventRegistrationToken* token) override {
    return Add(stateChanged, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) override {
    stateChanged = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    *value = Copy(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* value) override {
    *value = Copy(mimeType);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* value) override {
    *value = total;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* value) override {
    *value = Copy(resultPath);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* value) override {
    *value = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* value) override {
    *value = reason;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    ++cancels;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* value) override { return E_NOTIMPL; }

  std::wstring uri;
  std::wstring mimeType;
  INT64 total = -1;
  std::wstring resultPath;
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
  int cancels = 0;
  ComPtr<ICoreWebView2BytesReceivedChangedEventHandler> bytesChanged;
  ComPtr<ICoreWebView2StateChangedEventHandler> stateChanged;
};

// The start of a download: what WebView2 proposes, and what the binding answers. The path the
// binding sets becomes the operation's too.
class DownloadStartingArgs final : public Unknown<ICoreWebView2DownloadStartingEventArgs> {
 public:
  explicit DownloadStartingArgs(ComPtr<DownloadOperation> operation)
      : Unknown({&IID_ICoreWebView2DownloadStartingEventArgs}), operation(std::move(operation)) {}

  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** value) override {
    operation->AddRef();
    *value = operation.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
    *value = cancelled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancelled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* value) override {
    *value = Copy(operation->resultPath);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override {
    operation->resultPath = value != nullptr ? value : L"";
    ++pathsSet;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
    *value = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** value) override {
    return E_NOTIMPL;
  }

  const ComPtr<DownloadOperation> operation;
  BOOL cancelled = FALSE;
  BOOL handled = FALSE;
  int pathsSet = 0;
};

class WebView final : public Unknown<ICoreWebView2_4> {
 public:
  WebView()
      : Unknown({&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3,
                 &IID_ICoreWebView2_4}) {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    *settings = this->settings.get();
    (*settings)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    *uri = Copy(source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    navigations.push_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override {
    htmlPages.push_back(htmlContent);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                         EventRegistrationToken* token) override {
    return Add(handlers.navigationStarting, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
    handlers.navigationStarting = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler,
                     EventRegistrationToken* token) override {
    return Add(handlers.contentLoading, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override {
    handlers.contentLoading = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler,
                                              EventRegistrationToken* token) override {
    return Add(handlers.sourceChanged, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override {
    handlers.sourceChanged = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler,
                     EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                          EventRegistrationToken* token) override {
    return Add(handlers.navigationCompleted, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
    handlers.navigationCompleted = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                              EventRegistrationToken* token) override {
    return Add(handlers.frameNavigationStarting, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
    handlers.frameNavigationStarting = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                               EventRegistrationToken* token) override {
    return Add(handlers.frameNavigationCompleted, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override {
    handlers.frameNavigationCompleted = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler,
                          EventRegistrationToken* token) override {
    return Add(handlers.scriptDialogOpening, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override {
    handlers.scriptDialogOpening = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* eventHandler,
                          EventRegistrationToken* token) override {
    return Add(handlers.permissionRequested, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override {
    handlers.permissionRequested = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                              EventRegistrationToken* token) override {
    return Add(handlers.processFailed, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override {
    handlers.processFailed = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream,
                 ICoreWebView2CapturePreviewCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Reload(void) override {
    ++reloads;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR methodName, LPCWSTR parametersAsJson,
      ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoBack(void) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward(void) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
      LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stop(void) override {
    ++stops;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                         EventRegistrationToken* token) override {
    return Add(handlers.newWindowRequested, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
    handlers.newWindowRequested = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* eventHandler,
                           EventRegistrationToken* token) override {
    return Add(handlers.documentTitleChanged, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override {
    handlers.documentTitleChanged = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override {
    *title = Copy(this->title);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow(void) override {
    ++devToolsOpened;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler,
      EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  get_ContainsFullScreenElement(BOOL* containsFullScreenElement) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                           EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler,
                           EventRegistrationToken* token) override {
    return Add(handlers.windowCloseRequested, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override {
    handlers.windowCloseRequested = nullptr;
    return S_OK;
  }

  // ICoreWebView2_2 to _4: only the downloads.
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(
      ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler,
      EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  remove_WebResourceResponseReceived(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* eventHandler,
                       EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** manager) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler* handler) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* isSuspended) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  SetVirtualHostNameToFolderMapping(LPCWSTR hostName, LPCWSTR folderPath,
                                    COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* eventHandler,
                                             EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* eventHandler,
                       EventRegistrationToken* token) override {
    return Add(handlers.downloadStarting, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) override {
    handlers.downloadStarting = nullptr;
    return S_OK;
  }

  // The view's handlers, one of each kind as the binding adds them; dropped when its controller
  // closes.
  struct Handlers {
    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    ComPtr<ICoreWebView2ContentLoadingEventHandler> contentLoading;
    ComPtr<ICoreWebView2SourceChangedEventHandler> sourceChanged;
    ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> frameNavigationStarting;
    ComPtr<ICoreWebView2NavigationCompletedEventHandler> frameNavigationCompleted;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> newWindowRequested;
    ComPtr<ICoreWebView2DocumentTitleChangedEventHandler> documentTitleChanged;
    ComPtr<ICoreWebView2PermissionRequestedEventHandler> permissionRequested;
    ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> windowCloseRequested;
    ComPtr<ICoreWebView2ScriptDialogOpeningEventHandler> scriptDialogOpening;
    ComPtr<ICoreWebView2DownloadStartingEventHandler> downloadStarting;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> processFailed;
  } handlers;
  ComPtr<Settings> settings = ComPtr<Settings>::Adopt(new Settings());
  std::wstring source;
  std::wstring title;
  std::vector<std::wstring> navigations;
  std::vector<std::wstring> htmlPages;
  int stops = 0;
  int devToolsOpened = 0;
  int reloads = 0;
};

class Controller final : public Unknown<ICoreWebView2Controller> {
 public:
  Controller() : Unknown({&IID_ICoreWebView2Controller}) {}

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) override {
    *isVisible = visible;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override {
    visible = isVisible;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    *bounds = this->bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    this->bounds = bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler,
                        EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    ++focusMoves;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* eventHandler,
                         EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                         EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                          EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler,
                            EventRegistrationToken* token) override {
    return Add(keyHandler, eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
    keyHandler = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged(void) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close(void) override {
    closed = true;
    keyHandler = nullptr;
    view->handlers = {};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override {
    *coreWebView2 = view.get();
    view->AddRef();
    return S_OK;
  }

  ComPtr<WebView> view = ComPtr<WebView>::Adopt(new WebView());
  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> keyHandler;
  BOOL visible = TRUE;
  RECT bounds{};
  bool closed = false;
  int focusMoves = 0;
};

class Environment final : public Unknown<ICoreWebView2Environment> {
 public:
  Environment() : Unknown({&IID_ICoreWebView2Environment}) {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    parents.push_back(parentWindow);
    waiting.push_back(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler,
                                 EventRegistrationToken* token) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  remove_NewBrowserVersionAvailable(EventRegistrationToken token) override {
    return E_NOTIMPL;
  }

  // Every parent window asked for, and the completion handlers of the controllers not yet
  // made (CompleteController makes them).
  std::vector<HWND> parents;
  std::vector<ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>> waiting;
};

// The loader's two functions as a test sets them up: the runtime's version (none makes
// GetAvailableCoreWebView2BrowserVersionString fail, as on a machine without the runtime), and
// the environment's creation, which records what the binding asked for and keeps its
// completion handler until the test completes it.
struct Runtime {
  static inline std::wstring version = L"131.0.2903.40";
  static inline HRESULT versionResult = S_OK;
  static inline int versionQueries = 0;
  static inline int environmentRequests = 0;
  static inline std::wstring userDataFolder;
  static inline bool userDataFolderGiven = false;
  static inline std::wstring arguments;
  static inline std::wstring language;
  static inline std::wstring targetVersion;
  static inline ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> waiting;

  static HRESULT WINAPI BrowserVersion(PCWSTR, LPWSTR* versionInfo) {
    ++versionQueries;
    *versionInfo = nullptr;
    if (FAILED(versionResult)) return versionResult;
    *versionInfo = engine_webview2::CopyForCaller(version);
    return S_OK;
  }

  static HRESULT WINAPI
  CreateEnvironment(PCWSTR, PCWSTR folder, ICoreWebView2EnvironmentOptions* options,
                    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    ++environmentRequests;
    userDataFolderGiven = folder != nullptr;
    userDataFolder = folder != nullptr ? folder : L"";
    LPWSTR text = nullptr;
    options->get_AdditionalBrowserArguments(&text);
    arguments = engine_webview2::TakeString(text);
    options->get_Language(&text);
    language = engine_webview2::TakeString(text);
    options->get_TargetCompatibleBrowserVersion(&text);
    targetVersion = engine_webview2::TakeString(text);
    waiting = handler;
    return S_OK;
  }
};

}  // namespace webview2_doubles
