#pragma once

// The launcher's one browser client. The engine calls it for every event of the embedded
// browser, on engine threads and never on the window thread; whatever must reach a window is
// posted to it. It hands itself out as each handler the launcher cares about, remembers the
// first browser and its window, and turns a page's own close into a close request to the host
// window. stateLock guards the fields both sides touch and is held only to copy, store or take
// them out: never while a message is posted.

#include <memory>
#include <string>

#include "client/popup_flood_guard.h"
#include "client/popup_waiting_list.h"
#include "download/download_listener.h"
#include "engine/cef_client.h"
#include "engine/cef_critical_section.h"
#include "engine/cef_ref_counted.h"
#include "platform/platform.h"

// Size of the hand-off buffer that carries "--url=" and the game page's address.
constexpr std::size_t HANDOFF_BUFFER_SIZE = 2048;

class ClientHandler : public CefClient,
                      public CefLifeSpanHandler,
                      public CefLoadHandler,
                      public CefRequestHandler,
                      public CefDisplayHandler,
                      public CefFocusHandler,
                      public CefKeyboardHandler,
                      public CefPrintHandler,
                      public CefV8ContextHandler,
                      public CefDragHandler,
                      public CefMenuHandler,
                      public DownloadListener,
                      public CefRefCounted {
 public:
  ClientHandler() = default;

  // CefClient. Ten getters return this handler, as a new reference; find, script dialogs and
  // off-screen rendering are left to the engine (none).
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefFocusHandler> GetFocusHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefMenuHandler> GetMenuHandler() override { return this; }
  CefRefPtr<CefPrintHandler> GetPrintHandler() override { return this; }
  CefRefPtr<CefFindHandler> GetFindHandler() override { return nullptr; }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return nullptr; }
  CefRefPtr<CefV8ContextHandler> GetV8ContextHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return nullptr; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }

  // CefLifeSpanHandler.
  // Every popup, whatever its address, is created hidden (WS_VISIBLE cleared, every other style
  // bit kept) with a new ClientPopupHandler as its client, which holds a reference to the main
  // browser (or none), sends the popup's address to the desktop instead of showing it and closes
  // the popup. All popups of this handler share one flood guard and one waiting list; a popup
  // that the features say the player opened is not held back by the flood guard. The features
  // and settings are never changed. Always false, so the engine creates the popup.
  bool OnBeforePopup(CefRefPtr<CefBrowser> parentBrowser, const CefPopupFeatures& popupFeatures,
                     CefWindowInfo& windowInfo, const CefString& url, CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings) override;
  // Records the first browser created with this client and its window; later browsers (such as
  // developer tools) change nothing while the first one lives.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  // For the main browser, posts WM_CLOSE to the host window and returns true, so the host
  // window's close handling takes over; any other browser is closed by the engine (false).
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  // Drops the main browser when it is the one closing; its window handle is kept.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler. Replaces `errorText` with the error page for `errorCode` and `failedUrl`
  // (BuildErrorPage), which the engine shows in place of the failed document in whatever frame
  // failed. Always false.
  bool OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int errorCode,
                   const CefString& failedUrl, CefString& errorText) override;

  // CefRequestHandler. Hands the download to a new download handler that writes it into the
  // Documents folder and reports its outcome to this handler, and posts CMD_DOWNLOAD_STARTED to
  // the host window, which then shows the download's progress. A popup that was opened only for
  // the download (no document) is closed; the download still goes on. Always true.
  bool GetDownloadHandler(CefRefPtr<CefBrowser> browser, const CefString& mimeType,
                          const CefString& fileName, std::int64_t contentLength,
                          CefRefPtr<CefDownloadHandler>& handler) override;

  // CefDisplayHandler.
  // The first address of any frame that contains GAME_PAGE_URL hands the game off: "--url="
  // and the address go in a 2048-byte buffer posted with CMD_LAUNCH_GAME to the host window, in
  // a message that owns it, so the buffer is freed even when the message is never handled.
  // Later addresses are ignored. An address too long for the
  // buffer, or holding a zero byte, is not handed off, because a cut address would start the
  // game on a wrong page.
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;

  // CefMenuHandler. No context menu ever appears.
  bool OnBeforeMenu(CefRefPtr<CefBrowser> browser, const CefMenuInfo& menuInfo) override;

  // CefDragHandler. Images stay in the page and links stay out of it (CancelsDragOut,
  // CancelsDragIn); true cancels the drag. The browser and the allowed operations do not matter.
  bool OnDragStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                   CefDragOperationsMask mask) override;
  bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                   CefDragOperationsMask mask) override;

  // DownloadListener. Each stores the path in lastDownloadPath under stateLock, then posts
  // CMD_DOWNLOAD_DONE or CMD_DOWNLOAD_FAILED to the host window with the lock given up.
  void DownloadSucceeded(const CefString& path) override;
  void DownloadFailed(const CefString& path) override;

  // Operations of the host window, on the window thread.
  // Stores the host window. Called once, before the browser is created.
  void SetHostWindow(platform::Window window);
  // The main browser's window, or NO_WINDOW before the first browser exists.
  platform::Window GetBrowserWindow();
  // A new reference to the main browser, or none.
  CefRefPtr<CefBrowser> GetMainBrowser();
  // The path of the last reported download, empty before the first.
  std::string GetLastDownloadPath();
  // How many of this handler's popups wait for their opener now (PopupWaitingList). Any thread.
  std::size_t WaitingPopupCount() { return waitingPopups->Count(); }

 private:
  void PostDownloadNotice(const CefString& path, std::uint16_t command);

  CefRefPtr<CefBrowser> mainBrowser;
  // Shared with every popup client made here; it locks itself.
  const std::shared_ptr<PopupFloodGuard> popupFloodGuard = std::make_shared<PopupFloodGuard>();
  const std::shared_ptr<PopupWaitingList> waitingPopups = std::make_shared<PopupWaitingList>();
  platform::Window hostWindow = platform::NO_WINDOW;
  platform::Window browserWindow = platform::NO_WINDOW;
  std::string lastDownloadPath;
  // Read and written only by OnAddressChange, on the engine's user-interface thread.
  bool gameLaunched = false;
  CefCriticalSection stateLock;
};
