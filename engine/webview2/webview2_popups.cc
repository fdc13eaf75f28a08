#include "engine/webview2/webview2_popups.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/cef_life_span_handler.h"
#include "engine/cef_popup_features.h"
#include "engine/webview2/environment_options.h"
#include "engine/webview2/runtime_loader.h"
#include "engine/webview2/webview2_browser.h"
#include "engine/webview2/webview2_script_dialogs.h"
#include "engine/webview2/webview2_view_events.h"

namespace engine_webview2 {

namespace {

// Main thread only.
std::size_t g_hiddenPopups = 0;
// Set by the first blank popup refused for the limit; cleared once there is room again.
bool g_limitReported = false;

// A blank popup with a hidden view: made from the opener's environment in the opener's host
// window, given to WebView2 as the request's new window, never shown. Its navigations go to the
// client's OnBeforeBrowse; the client closes it.
class HiddenPopup final : public WindowlessPopup {
 public:
  HiddenPopup(CefRefPtr<CefClient> client, ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args,
              ComPtr<ICoreWebView2Deferral> deferral)
      : WindowlessPopup(std::move(client)),
        request(std::move(args)),
        deferral(std::move(deferral)) {
    ++g_hiddenPopups;
  }

  // Asks `environment` for the hidden view in `parent`, the opener's host window, over which
  // the popup's script dialogs show too; false when it refused, and the request is then
  // answered with no window.
  bool Start(ICoreWebView2Environment* environment, HWND parent) {
    owner = parent;
    CefRefPtr<HiddenPopup> self = this;
    auto completed = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                 ICoreWebView2Controller*>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [self](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
          self->Attach(SUCCEEDED(result) ? made : nullptr);
          return S_OK;
        });
    if (FAILED(environment->CreateCoreWebView2Controller(parent, completed.get()))) {
      Finish();
      return false;
    }
    return true;
  }

 private:
  void Attach(ICoreWebView2Controller* made) {
    controller = made;
    if (controller) controller->get_CoreWebView2(view.Receive());
    if (!view || Closing()) {
      if (!view) std::fprintf(stderr, "velk-launcher: engine: WebView2 made no popup view\n");
      // The page's window.open returns none.
      AnswerRequest();
      CloseView();
      Finish();
      return;
    }
    controller->put_IsVisible(FALSE);
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view->get_Settings(settings.Receive())) && settings) {
      settings->put_AreDevToolsEnabled(FALSE);
      settings->put_AreDefaultContextMenusEnabled(FALSE);
      settings->put_AreHostObjectsAllowed(FALSE);
      settings->put_IsWebMessageEnabled(FALSE);
      // Its dialogs come to the binding, which limits them, as a shown browser's do.
      settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    }
    CefRefPtr<HiddenPopup> self = this;
    // Before it navigates, its opener's script may already make it open a dialog or start a
    // download: both are answered as a shown browser's are. The client is asked for at each
    // event, since the popup lets it go once it is finished.
    AddDialogAndDownloadHandlers(view.get(), this, &scriptDialogs, owner,
                                 [popup = this] { return popup->client; });
    EventRegistrationToken token{};
    view->add_NavigationStarting(
        MakeHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                    ICoreWebView2NavigationStartingEventArgs*>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [self](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
              return self->OnNavigationStarting(args);
            })
            .get(),
        &token);
    view->add_NewWindowRequested(
        MakeHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                    ICoreWebView2NewWindowRequestedEventArgs*>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [self](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
              // A popup opens no popups of its own; its client says so on standard error.
              args->put_Handled(TRUE);
              if (CefRefPtr<CefLifeSpanHandler> life = self->client->GetLifeSpanHandler()) {
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                CefWindowInfo windowInfo;
                CefRefPtr<CefClient> client = self->client;
                CefBrowserSettings settings;
                life->OnBeforePopup(self.get(), CefPopupFeatures(), windowInfo,
                                    CefString(Narrow(TakeString(uri))), client, settings);
              }
              return S_OK;
            })
            .get(),
        &token);
    view->add_WindowCloseRequested(
        MakeHandler<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>(
            IID_ICoreWebView2WindowCloseRequestedEventHandler,
            [self](ICoreWebView2*, IUnknown*) {
              // The opener closed its popup: it no longer waits.
              self->CloseBrowser();
              return S_OK;
            })
            .get(),
        &token);
    view->add_ProcessFailed(
        MakeHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                    ICoreWebView2ProcessFailedEventArgs*>(
            IID_ICoreWebView2ProcessFailedEventHandler,
            [self](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
              COREWEBVIEW2_PROCESS_FAILED_KIND kind =
                  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
              args->get_ProcessFailedKind(&kind);
              // A popup shows no page to bring back, and its opener can no longer reach it: it
              // stops waiting.
              if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                  kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
                self->CloseBrowser();
              }
              return S_OK;
            })
            .get(),
        &token);
    // The view is the page's new window; it has not navigated, as WebView2 requires.
    request->put_NewWindow(view.get());
    AnswerRequest();
    created = true;
    if (CefRefPtr<CefLifeSpanHandler> life = client->GetLifeSpanHandler()) {
      life->OnAfterCreated(this);
    }
  }

  HRESULT OnNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    // A popup that is closing loads nothing more.
    if (Closing() || !client || AskBeforeBrowse(*client, this, ReadNavigationStart(args), true)) {
      args->put_Cancel(TRUE);
    }
    return S_OK;
  }

  // Completes the page's request, once.
  void AnswerRequest() {
    if (deferral) deferral->Complete();
    deferral = nullptr;
    request = nullptr;
  }

  bool Announced() const override { return created; }

  // Closing the controller drops the handlers it and its view hold, and their references here.
  void CloseView() override {
    ComPtr<ICoreWebView2Controller> ending = std::move(controller);
    view = nullptr;
    if (ending) ending->Close();
  }

  // The popup is gone: its place under the limit is free and its client is let go.
  void Finish() override {
    if (finished) return;
    finished = true;
    AnswerRequest();
    --g_hiddenPopups;
    if (g_hiddenPopups < HIDDEN_POPUP_LIMIT) g_limitReported = false;
    // The client goes on the main thread, where the popup's tasks run.
    client = nullptr;
  }

  ComPtr<ICoreWebView2NewWindowRequestedEventArgs> request;
  ComPtr<ICoreWebView2Deferral> deferral;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  // The opener's host window.
  HWND owner = nullptr;
  // The popup's script dialogs and their limit, its own as each browser's is.
  ScriptDialogs scriptDialogs;
  // Set once the client heard OnAfterCreated; main thread.
  bool created = false;
  bool finished = false;
};

}  // namespace

void WindowlessPopup::CloseBrowser() {
  if (closing.exchange(true)) return;
  CefRefPtr<WindowlessPopup> self = this;
  platform::PostTask([self] {
    CefRefPtr<CefLifeSpanHandler> life = self->client->GetLifeSpanHandler();
    if (life && self->Announced()) life->DoClose(self.get());
    self->CloseView();
    if (life && self->Announced()) life->OnBeforeClose(self.get());
    self->Finish();
  });
}

std::size_t HiddenPopupCount() {
  return g_hiddenPopups;
}

bool WebView2Browser::OpenBlankPopup(ICoreWebView2NewWindowRequestedEventArgs* args,
                                     CefRefPtr<CefClient> popupClient) {
  if (!environment || !popupClient) return false;
  if (g_hiddenPopups >= HIDDEN_POPUP_LIMIT) {
    if (!g_limitReported) {
      g_limitReported = true;
      std::fprintf(stderr,
                   "velk-launcher: engine: %zu blank popups are open already; further ones get "
                   "no window until one closes\n",
                   HIDDEN_POPUP_LIMIT);
    }
    return false;
  }
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.Receive())) || !deferral) return false;
  CefRefPtr<HiddenPopup> popup =
      new HiddenPopup(std::move(popupClient),
                      ComPtr<ICoreWebView2NewWindowRequestedEventArgs>(args), std::move(deferral));
  return popup->Start(environment.get(), parentHwnd);
}

}  // namespace engine_webview2
