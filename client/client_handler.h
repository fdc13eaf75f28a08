#pragma once

// The launcher's one browser client. The engine calls it for every event of the embedded
// browser, on engine threads and never on the window thread; whatever must reach a window is
// posted to it. It hands itself out as each handler the launcher cares about, remembers the
// first browser and its window, and turns a page's own close into a close request to the host
// window. stateLock guards the fields both sides touch and is held only to copy, store or take
// them out: never while a message is posted.

#include <string>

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
  // Records the first browser created with this client and its window; later browsers (such as
  // developer tools) change nothing while the first one lives.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  // For the main browser, posts WM_CLOSE to the host window and returns true, so the host
  // window's close handling takes over; any other browser is closed by the engine (false).
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  // Drops the main browser when it is the one closing; its window handle is kept.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefDisplayHandler.
  // The first address of any frame that contains GAME_PAGE_URL hands the game off: "--url="
  // and the address go in a 2048-byte buffer posted with CMD_LAUNCH_GAME to the host window,
  // which takes ownership of it. Later addresses are ignored. An address too long for the
  // buffer is not handed off, because a cut address would start the game on a wrong page.
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;

  // CefMenuHandler. No context menu ever appears.
  bool OnBeforeMenu(CefRefPtr<CefBrowser> browser, const CefMenuInfo& menuInfo) override;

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

 private:
  void PostDownloadNotice(const CefString& path, std::uint16_t command);

  CefRefPtr<CefBrowser> mainBrowser;
  platform::Window hostWindow = platform::NO_WINDOW;
  platform::Window browserWindow = platform::NO_WINDOW;
  std::string lastDownloadPath;
  // Read and written only by OnAddressChange, on the engine's user-interface thread.
  bool gameLaunched = false;
  CefCriticalSection stateLock;
};
