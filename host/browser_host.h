#pragma once

// The browser host window "ZiVoz": a child window of the main window (a platform mapping of the
// design's owned top-level, see docs/desktop-mappings.md), as large as the skin and lying exactly
// on it at its top-left corner, whose key-coloured background is never painted and lets clicks
// through to the main window, so that only the embedded browser at BROWSER_AREA shows. Being inside
// the main window, it moves, hides and goes away with it, and the desktop never sees it as a window
// of its own. The browser engine starts, and the browser on the login page is asked for, only once
// the skin is on screen.

#include "artwork/skin_layout.h"
#include "client/client_handler.h"
#include "platform/platform.h"

// The host window's background and colour key: pure green.
constexpr platform::Color HOST_COLOR_KEY = 0x00FF00;

// Where the browser sits, in host-window client coordinates (which are skin coordinates).
struct BrowserArea {
  int left;
  int top;
  int width;
  int height;
};
constexpr BrowserArea BROWSER_AREA = {artwork::BROWSER_LEFT, artwork::BROWSER_TOP,
                                      artwork::BROWSER_WIDTH, artwork::BROWSER_HEIGHT};

// Style of the host window: a child window (in place of the design's WS_POPUP), with a system
// menu, no caption and no frame.
constexpr std::uint32_t HOST_WINDOW_STYLE = platform::WS_CHILD | platform::WS_SYSMENU;

// Style of the browser's child window: child, visible, clipping siblings and children, tab stop.
constexpr std::uint32_t BROWSER_WINDOW_STYLE = 0x56010000u;

// The host window, or NO_WINDOW. Only the main thread touches it.
extern platform::Window g_hostWindow;

// The one browser client, released only as the process exits.
extern CefRefPtr<ClientHandler> g_appHandler;

// Runs on the main window's creation message, with that window as the owner (g_mainWindow is
// not set yet). Registers the host window class, then creates the host window as a child of the
// main window at its top-left corner, with the skin's size, hidden until the browser is in it. If
// the class cannot be registered, nothing else happens.
void CreateBrowserHost(platform::Window mainWindow);

// Posted to the host window when the engine's loading has ended (PostWhenEngineLoadingEnds).
constexpr std::uint32_t WM_ENGINE_LOADING_ENDED = platform::WM_USER + 2;

// The host window's timer that gives up on an engine loading still running after
// ENGINE_LOADING_GIVE_UP_MS: about ten seconds, where a loading takes a fraction of a second and a
// cold disk a few.
constexpr std::uintptr_t ENGINE_LOADING_TIMER = 0x454E;
constexpr unsigned ENGINE_LOADING_GIVE_UP_MS = 10000;

// Runs once the skin's first frame is on screen, so that the engine's start cannot hold it
// back. It starts the engine's loading first where main has not (StartLoadingEngine). While the
// engine's loading has not ended (IsEngineLoadingOver), it returns at once, so the skin's buttons
// keep working meanwhile: the loading's end is posted to the host window (WM_ENGINE_LOADING_ENDED),
// which runs it again the moment the engine can start, and ENGINE_LOADING_TIMER gives up on a
// loading that has not ended by then (AbandonEngineLoading), the start going on without an
// engine. Then it starts the engine from the command line's settings with the cache forced to the
// folder that ChooseEngineCacheFolder gives (engine_cache_folder.h) and the engine's own message
// loop forced on, then makes the browser client, asks for the browser on the login page in the host
// window, and shows the host window. Does nothing without a host window or once the browser client
// exists.
void StartBrowser();

// The host window's procedure: WM_ENGINE_LOADING_ENDED runs StartBrowser again, and so does
// ENGINE_LOADING_TIMER after giving up on the loading; focus is forwarded to
// the browser's window by a posted message; a close request only warns the browser; CMD_EXIT
// destroys the window; CMD_LAUNCH_GAME starts the game client; the download commands and the
// progress timer show the downloads (download_notices.h), CMD_DOWNLOAD_DONE and CMD_DOWNLOAD_FAILED
// keeping their default processing as well; destruction posts the quit message.
platform::LRESULT HostWindowProc(platform::Window window, std::uint32_t message,
                                 platform::WPARAM wParam, platform::LPARAM lParam);
