#pragma once

// A browser client for the tests: it implements the handlers the tests look at, records every
// call with what it carried, and answers as the test configured it. The engine calls it on GTK's
// main thread, where the tests also read it, so it needs no lock; each call also records whether
// it arrived on the engine's user-interface thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cef_client.h"
#include "engine/cef_ref_counted.h"
#include "engine/engine.h"

namespace engine_gui {

class TestClient : public CefClient,
                   public CefLifeSpanHandler,
                   public CefLoadHandler,
                   public CefRequestHandler,
                   public CefDisplayHandler,
                   public CefMenuHandler,
                   public CefRefCounted {
 public:
  struct Address {
    std::string url;
    bool isMain = false;
  };
  struct LoadError {
    int code = 0;
    std::string url;
  };
  struct Download {
    std::string mimeType;
    std::string suggestedName;
    std::int64_t contentLength = 0;
  };

  // How the client answers; tests set these before the events happen.
  struct Answers {
    bool doClose = false;
    // Filled into OnLoadError's error text when not empty.
    std::string errorPage;
    bool cancelPopup = false;
    // The client a popup gets; null keeps this one.
    CefRefPtr<CefClient> popupClient;
    // Whether the popup window keeps WS_VISIBLE.
    bool popupVisible = true;
    // Navigations to addresses containing this text are cancelled (when not empty).
    std::string cancelBrowseContaining;
    // Calls CloseBrowser on the browser from inside OnBeforeBrowse, as a popup client does.
    bool closeOnBrowse = false;
    bool suppressMenu = false;
    // Makes the handler for a download; none refuses it.
    std::function<CefRefPtr<CefDownloadHandler>()> downloadHandler;
  };
  Answers answers;

  // What the client saw, in order.
  std::vector<CefRefPtr<CefBrowser>> created;
  std::vector<CefRefPtr<CefBrowser>> closed;
  int doCloseCalls = 0;
  std::vector<Address> addresses;
  std::vector<std::string> titles;
  std::vector<int> loadEnds;
  std::vector<LoadError> loadErrors;
  std::vector<std::string> browses;
  std::vector<std::string> popups;
  std::vector<CefMenuInfo> menus;
  std::vector<Download> downloads;
  // Every event name, in order, for tests of ordering.
  std::vector<std::string> events;
  // Set when any call arrived off the engine's user-interface thread.
  bool calledOffUiThread = false;

  // The last address reported for the main frame, or empty.
  std::string MainAddress() const {
    for (auto it = addresses.rbegin(); it != addresses.rend(); ++it) {
      if (it->isMain) return it->url;
    }
    return {};
  }

  // Handler getters: this client is each of its handlers.
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefMenuHandler> GetMenuHandler() override { return this; }

  // Life span: records and answers as configured.
  bool OnBeforePopup(CefRefPtr<CefBrowser>, const CefPopupFeatures&, CefWindowInfo& windowInfo,
                     const CefString& url, CefRefPtr<CefClient>& client,
                     CefBrowserSettings&) override {
    Note("popup");
    popups.push_back(url.ToString());
    if (answers.popupClient) client = answers.popupClient;
    if (!answers.popupVisible) windowInfo.style &= ~platform::WS_VISIBLE;
    return answers.cancelPopup;
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    Note("created");
    created.push_back(browser);
  }
  bool DoClose(CefRefPtr<CefBrowser>) override {
    Note("doclose");
    ++doCloseCalls;
    return answers.doClose;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    Note("beforeclose");
    closed.push_back(browser);
  }

  // Load: records; fills the error page when one is configured.
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int status) override {
    Note("loadend");
    loadEnds.push_back(status);
  }
  bool OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int code, const CefString& url,
                   CefString& errorText) override {
    Note("loaderror");
    loadErrors.push_back({code, url.ToString()});
    if (!answers.errorPage.empty()) errorText = CefString(answers.errorPage);
    return false;
  }

  // Requests: records navigations and downloads.
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                      CefRefPtr<CefRequest> request, CefNavigationType, bool) override {
    Note("browse");
    const std::string url = request->GetURL().ToString();
    browses.push_back(url);
    if (answers.closeOnBrowse) browser->CloseBrowser();
    return !answers.cancelBrowseContaining.empty() &&
           url.find(answers.cancelBrowseContaining) != std::string::npos;
  }
  bool GetDownloadHandler(CefRefPtr<CefBrowser>, const CefString& mimeType,
                          const CefString& fileName, std::int64_t contentLength,
                          CefRefPtr<CefDownloadHandler>& handler) override {
    Note("download");
    downloads.push_back({mimeType.ToString(), fileName.ToString(), contentLength});
    if (!answers.downloadHandler) return false;
    handler = answers.downloadHandler();
    return handler != nullptr;
  }

  // Display: records addresses and titles.
  void OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                       const CefString& url) override {
    Note("address");
    addresses.push_back({url.ToString(), frame->IsMain()});
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    Note("title");
    titles.push_back(title.ToString());
  }

  // Menu: records and suppresses as configured.
  bool OnBeforeMenu(CefRefPtr<CefBrowser>, const CefMenuInfo& info) override {
    Note("menu");
    menus.push_back(info);
    return answers.suppressMenu;
  }

 private:
  void Note(const char* event) {
    events.push_back(event);
    if (!CefCurrentlyOn(TID_UI)) calledOffUiThread = true;
  }
};

}  // namespace engine_gui
