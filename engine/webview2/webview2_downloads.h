#pragma once

// Downloads a page of a browser starts. WebView2 writes a download's bytes itself, to the file
// its ResultFilePath names; the launcher's download handler takes bytes (CefDownloadHandler) and
// chooses the name, the folder and the companion file itself, on the engine's file thread. So
// each download WebView2 starts is given a private staging file of the binding's own, in the
// staging folder, and its bytes are read back from there on the file thread, in order, as
// WebView2 reports them (BytesReceivedChanged) and once more when it ends (StateChanged): handed
// to the handler's ReceivedData in chunks, then Complete for a completed download; an
// interrupted one has its handler released without Complete, which the launcher's handler
// reports as a failure. The staging file is removed when the download ends. WebView2's own
// download dialog is never shown, and a download no client takes is cancelled before WebView2
// writes anything.

#include <string>

#include "engine/cef_browser.h"
#include "engine/cef_client.h"
#include "engine/cef_ref_ptr.h"
#include "engine/webview2/webview2_api.h"

namespace engine_webview2 {

// Sets the folder staging files go to (made when the first download needs it, with its missing
// parents); empty means the user's temporary folder. Staging files already in `folder` that
// can be deleted (those of launchers that ended mid-download) are removed. The engine sets it
// from its cache path when it starts. Main thread, before any download.
void SetDownloadStagingFolder(const std::wstring& folder);

// Answers DownloadStarting for a page of `browser`: handled (no dialog of WebView2's), and either
// cancelled (no request handler, no download handler, no staging file) or sent to a new staging
// file whose bytes go to the handler the client's GetDownloadHandler gave, with the MIME type,
// the name WebView2 proposes (its ResultFilePath's file name) and the announced length (0 when
// unknown). Main thread; always S_OK.
HRESULT StartDownload(ICoreWebView2DownloadStartingEventArgs* args, CefRefPtr<CefBrowser> browser,
                      const CefRefPtr<CefClient>& client);

// The file name at the end of a Windows path (after its last '\' or '/'); the whole text when it
// has no separator.
std::wstring FileNameOf(const std::wstring& path);

}  // namespace engine_webview2
