/*
 * Turns the engine's browser events into window messages, popup clients and download handlers. The
 * first browser created is recorded with its window handle, and the close events compare handles
 * to tell it from others. The game page's address travels inside the message that announces it,
 * while a finished download's path is stored here and its message carries only the command, so the
 * receiver fetches the path through a getter. The host window has to be set before events arrive,
 * because the messages are posted to it.
 */
#include "client/client_handler.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "client/client_popup_handler.h"
#include "client/drag_rules.h"
#include "client/error_page.h"
#include "common/commands.h"
#include "common/endpoints.h"
#include "download/download_handler.h"
#include "engine/cef_scoped_lock.h"

namespace {

constexpr char URL_ARGUMENT[] = "--url=";
// sizeof counts the terminating zero, so one is taken off: "--url=" gives 7 - 1 = 6.
constexpr std::size_t URL_ARGUMENT_LENGTH = sizeof(URL_ARGUMENT) - 1;

}  // namespace

bool ClientHandler::OnBeforePopup(CefRefPtr<CefBrowser>, const CefPopupFeatures& popupFeatures,
                                  CefWindowInfo& windowInfo, const CefString& url,
                                  CefRefPtr<CefClient>& client, CefBrowserSettings&) {
  // The engine's developer tools open through ShowDevTools, never as a page's popup, so no
  // address, one that names them included, opens a window.
  windowInfo.style &= ~platform::WS_VISIBLE;
  CefRefPtr<CefBrowser> parent;
  {
    // Only the copy is made under the lock. The parent is none before the first browser exists and
    // after the main one has closed.
    CefScopedLock lock(stateLock);
    parent = mainBrowser;
  }
  client = new ClientPopupHandler(std::move(parent), {url.ToString(), popupFeatures.user_gesture},
                                  popupFloodGuard, waitingPopups);
  return false;
}

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CefScopedLock lock(stateLock);
  // OnBeforeClose empties mainBrowser, so a browser created with this client after that becomes
  // the main one and replaces the kept handle.
  if (mainBrowser == nullptr) {
    mainBrowser = browser;
    browserWindow = browser->GetWindowHandle();
  }
}

bool ClientHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  platform::Window window;
  {
    CefScopedLock lock(stateLock);
    window = browserWindow;
  }
  if (browser->GetWindowHandle() != window) return false;
  platform::PostMessage(hostWindow, platform::WM_CLOSE, 0, 0);
  return true;
}

void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefBrowser> closing;
  {
    CefScopedLock lock(stateLock);
    if (browser->GetWindowHandle() != browserWindow) return;
    // The swap empties the field under the lock but leaves the reference in a variable declared
    // outside the block, so whatever its release runs does not run with stateLock held.
    closing.swap(mainBrowser);
  }
  // The reference is released here, with the lock given up.
}

bool ClientHandler::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int errorCode,
                                const CefString& failedUrl, CefString& errorText) {
  errorText = CefString(BuildErrorPage(errorCode, failedUrl.ToString()));
  return false;
}

bool ClientHandler::GetDownloadHandler(CefRefPtr<CefBrowser> browser, const CefString&,
                                       const CefString& fileName, std::int64_t contentLength,
                                       CefRefPtr<CefDownloadHandler>& handler) {
  // A length of zero or below is passed on as 0; cast directly, -1 would become
  // 18446744073709551615.
  handler = MakeDownloadHandler(this, fileName,
                                contentLength > 0 ? static_cast<std::uint64_t>(contentLength) : 0);
  platform::Window window;
  {
    CefScopedLock lock(stateLock);
    window = hostWindow;
  }
  platform::PostMessage(window, platform::WM_COMMAND, CMD_DOWNLOAD_STARTED, 0);
  if (browser->IsPopup() && !browser->HasDocument()) browser->CloseBrowser();
  return true;
}

void ClientHandler::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                    const CefString& url) {
  const std::string address = url.ToString();
  if (gameLaunched) return;
  if (address.find(GAME_PAGE_URL) == std::string::npos) return;
  // The argument ends at a zero byte, so an address holding one would start the game on a cut
  // address that may not even be the game page's; like one too long for the buffer, it is not
  // handed off.
  if (address.find('\0') != std::string::npos) {
    std::fprintf(stderr, "velk-launcher: not starting the game: its address holds a zero byte\n");
    return;
  }
  const std::size_t length = address.size();
  // The 1 is for the closing zero: an address of 2041 bytes fills the 2048 exactly, and one of
  // 2042 is refused. A refusal leaves gameLaunched false, so a later address can still start the
  // game.
  if (URL_ARGUMENT_LENGTH + length + 1 > HANDOFF_BUFFER_SIZE) {
    std::fprintf(stderr, "velk-launcher: not starting the game: its address is %zu bytes long\n",
                 length);
    return;
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[HANDOFF_BUFFER_SIZE]);
  if (buffer == nullptr) return;
  // Set before the post and not cleared if the post is refused, so this handler makes one attempt
  // at most.
  gameLaunched = true;
  // Neither copy below writes a closing zero; this fill supplies it. With a 100-byte address,
  // bytes 0 to 105 hold text and byte 106 ends it.
  std::memset(buffer.get(), 0, HANDOFF_BUFFER_SIZE);
  std::memcpy(buffer.get(), URL_ARGUMENT, URL_ARGUMENT_LENGTH);
  std::memcpy(buffer.get() + URL_ARGUMENT_LENGTH, address.data(), length);
  // The message owns the buffer, so it is freed whatever becomes of the message: handled, dropped
  // because the host window went away first, left behind by the quit message, or refused here.
  if (!platform::PostMessageWithPayload(hostWindow, platform::WM_COMMAND, CMD_LAUNCH_GAME,
                                        std::move(buffer))) {
    std::fprintf(stderr, "velk-launcher: the host window is gone; the game was not started\n");
  }
}

bool ClientHandler::OnBeforeMenu(CefRefPtr<CefBrowser>, const CefMenuInfo&) {
  return true;
}

bool ClientHandler::OnDragStart(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> dragData,
                                CefDragOperationsMask) {
  // A drag without data is not cancelled.
  return dragData != nullptr && CancelsDragOut(*dragData);
}

bool ClientHandler::OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> dragData,
                                CefDragOperationsMask) {
  return dragData != nullptr && CancelsDragIn(*dragData);
}

void ClientHandler::DownloadSucceeded(const CefString& path) {
  PostDownloadNotice(path, CMD_DOWNLOAD_DONE);
}

void ClientHandler::DownloadFailed(const CefString& path) {
  PostDownloadNotice(path, CMD_DOWNLOAD_FAILED);
}

void ClientHandler::PostDownloadNotice(const CefString& path, std::uint16_t command) {
  const std::string narrow = path.ToString();
  {
    CefScopedLock lock(stateLock);
    // Stored before the command is posted, so whoever handles the command finds this path already
    // in place.
    lastDownloadPath = narrow;
  }
  platform::PostMessage(hostWindow, platform::WM_COMMAND, command, 0);
}

void ClientHandler::SetHostWindow(platform::Window window) {
  CefScopedLock lock(stateLock);
  hostWindow = window;
}

platform::Window ClientHandler::GetBrowserWindow() {
  CefScopedLock lock(stateLock);
  // May still name the window of a main browser that has closed, since OnBeforeClose keeps the
  // handle.
  return browserWindow;
}

CefRefPtr<CefBrowser> ClientHandler::GetMainBrowser() {
  CefScopedLock lock(stateLock);
  // The returned reference is made before the lock is released, so a close at the same moment
  // cannot drop the browser halfway through the copy.
  return mainBrowser;
}

std::string ClientHandler::GetLastDownloadPath() {
  CefScopedLock lock(stateLock);
  return lastDownloadPath;
}
