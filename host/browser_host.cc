#include "host/browser_host.h"

#include <string>

#include "common/commands.h"
#include "common/endpoints.h"
#include "common/failure_messages.h"
#include "common/launcher_globals.h"
#include "common/resources.h"
#include "engine/engine.h"
#include "host/browser_settings.h"
#include "host/download_notices.h"
#include "host/engine_cache_folder.h"
#include "host/engine_command_line.h"
#include "host/engine_settings.h"
#include "host/game_handoff.h"
#include "platform/timer.h"

using namespace platform;

Window g_hostWindow = NO_WINDOW;
CefRefPtr<ClientHandler> g_appHandler;

namespace {

constexpr const char* HOST_WINDOW_CLASS = "ZiVoz";

// Set while StartBrowser waits for the engine's loading to end.
bool g_waitingForEngineLoading = false;

// The engine runtime that the player installs apart from the launcher, where the system's engine
// is one (the build names it); empty where the engine comes with the launcher.
#ifdef VELK_ENGINE_RUNTIME
constexpr const char* ENGINE_RUNTIME = VELK_ENGINE_RUNTIME;
#else
constexpr const char* ENGINE_RUNTIME = "";
#endif

bool RegisterHostWindowClass() {
  WindowClass windowClass;
  windowClass.name = HOST_WINDOW_CLASS;
  windowClass.procedure = HostWindowProc;
  windowClass.largeIcon = LoadResourceIcon(IDI_VELK);
  windowClass.smallIcon = LoadResourceIcon(IDI_SMALL);
  windowClass.cursor = Cursor::Arrow;
  windowClass.hasBackground = true;
  windowClass.background = HOST_COLOR_KEY;
  return RegisterWindowClass(windowClass);
}

void StartEngine() {
  InitEngineCommandLine();
  CefSettings settings;
  CefRefPtr<CefApp> application;
  FillEngineSettings(settings, application);
  // Whatever the switches said: the launcher chooses the cache, and the engine runs its own
  // message loop.
  CefString(&settings.cache_path) = ChooseEngineCacheFolder();
  settings.multi_threaded_message_loop = true;
  // Without its engine the launcher shows the skin without a browser. Where the engine is a
  // runtime of its own and the binding found it missing, its absence is the player's to mend, so
  // they are told what to install; a missing binding is the launcher's own damage, which its
  // loading has said in its one line, and installing the runtime would not mend it.
  if (!CefInitialize(settings, application) && ENGINE_RUNTIME[0] != '\0' &&
      IsEngineBindingPresent()) {
    ShowEngineRuntimeMissingMessage(g_mainWindow, ENGINE_RUNTIME);
  }
}

void CreateBrowser(Window window) {
  CefRefPtr<ClientHandler> handler = new ClientHandler();
  g_appHandler = handler;
  g_appHandler->SetHostWindow(window);

  CefWindowInfo windowInfo;
  windowInfo.style = BROWSER_WINDOW_STYLE;
  windowInfo.x = BROWSER_AREA.left;
  windowInfo.y = BROWSER_AREA.top;
  windowInfo.width = BROWSER_AREA.width;
  windowInfo.height = BROWSER_AREA.height;
  windowInfo.parent_window = window;
  CefBrowserSettings browserSettings;
  FillBrowserSettings(browserSettings);
  CefCreateBrowser(windowInfo, g_appHandler.get(), LOGIN_PAGE_URL, browserSettings);
}

}  // namespace

void CreateBrowserHost(Window mainWindow) {
  if (!RegisterHostWindowClass()) return;
  g_waitingForEngineLoading = false;
  // Its window coordinates are the main window's, which are skin coordinates: the browser's place
  // in it is its place on the skin.
  g_hostWindow = CreateChildWindow(HOST_WINDOW_CLASS, HOST_WINDOW_CLASS, HOST_WINDOW_STYLE, 0, 0,
                                   g_skinWidth, g_skinHeight, mainWindow);
  if (g_hostWindow == NO_WINDOW) return;
  SetWindowExStyle(g_hostWindow, GetWindowExStyle(g_hostWindow) | WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  SetLayeredColorKey(g_hostWindow, HOST_COLOR_KEY);
}

void StartBrowser() {
  // The engine starts once, and only for a host window that can hold the browser.
  if (g_hostWindow == NO_WINDOW || g_appHandler != nullptr) return;
  // Where main left the loading until the skin was on screen, it starts now; elsewhere it is
  // running or over, and this does nothing.
  StartLoadingEngine();
  if (!IsEngineLoadingOver()) {
    // Told of the end rather than looking for it, the engine starts the moment its module is
    // there: looking every 50 ms found a loading of 25 ms (two CPUs) over 25 ms late.
    if (!g_waitingForEngineLoading) {
      g_waitingForEngineLoading = true;
      PostWhenEngineLoadingEnds(g_hostWindow, WM_ENGINE_LOADING_ENDED);
      SetTimer(g_hostWindow, ENGINE_LOADING_TIMER, ENGINE_LOADING_GIVE_UP_MS);
    }
    return;
  }
  if (g_waitingForEngineLoading) {
    KillTimer(g_hostWindow, ENGINE_LOADING_TIMER);
    g_waitingForEngineLoading = false;
  }
  StartEngine();
  // The browser's window is in place before the host window is shown, so the host window shows
  // with it, and it gets the main window's keyboard focus as the host window's first focusable
  // child.
  CreateBrowser(g_hostWindow);
  ShowWindow(g_hostWindow, ShowCommand::Show);
  UpdateWindow(g_hostWindow);
}

LRESULT HostWindowProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      EndDownloadNotices(window);
      PostQuitMessage(0);
      return 0;
    case WM_SETFOCUS:
      if (g_appHandler != nullptr) {
        const Window browserWindow = g_appHandler->GetBrowserWindow();
        if (browserWindow != NO_WINDOW) PostMessage(browserWindow, WM_SETFOCUS, wParam, 0);
      }
      return 0;
    case WM_CLOSE:
      if (g_appHandler != nullptr) {
        if (CefRefPtr<CefBrowser> browser = g_appHandler->GetMainBrowser()) {
          browser->ParentWindowWillClose();
        }
      }
      return 0;
    case WM_TIMER:
      if (wParam == DOWNLOAD_PROGRESS_TIMER) RefreshDownloads(window);
      if (wParam == ENGINE_LOADING_TIMER) {
        AbandonEngineLoading();
        StartBrowser();
      }
      return 0;
    case WM_ENGINE_LOADING_ENDED:
      StartBrowser();
      return 0;
    case WM_COMMAND:
      switch (LowWord(wParam)) {
        case CMD_EXIT:
          DestroyWindow(window);
          return 0;
        case CMD_LAUNCH_GAME:
          LaunchGameClient(reinterpret_cast<const char*>(lParam));
          return 0;
        case CMD_DOWNLOAD_STARTED:
          ShowDownloadStarted(window);
          return 0;
        case CMD_DOWNLOAD_DONE:
        case CMD_DOWNLOAD_FAILED:
          // The notices keep their default processing; the player's notice comes on top.
          ShowEndedDownloads(window);
          return DefWindowProc(window, message, wParam, lParam);
        case CMD_DOWNLOAD_NOTICE_UNDELIVERED:
          ShowUndeliveredNotice(window, lParam);
          return 0;
        default:
          if (IsDownloadNoticeCommand(LowWord(wParam))) {
            HandleDownloadNoticeCommand(window, LowWord(wParam));
            return 0;
          }
          return DefWindowProc(window, message, wParam, lParam);
      }
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}
