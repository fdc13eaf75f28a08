#pragma once

// What the browser client calls when the engine starts a download.

#include <cstdint>

#include "download/download_listener.h"
#include "engine/cef_download_handler.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

// Makes the handler that writes one download into a new file in the user's Documents folder and
// tells `listener` (which must not be null) how it ended; `suggestedName` is the file name the
// engine proposes and `expectedLength` the length the server announced (0 for none), shown as
// the download's size while it runs. The download counts as running (running_downloads.h) from
// here. The step that creates the file is posted to the engine's file thread before this
// returns, so it runs before any chunk the engine delivers afterwards is written.
CefRefPtr<CefDownloadHandler> MakeDownloadHandler(CefRefPtr<DownloadListener> listener,
                                                  const CefString& suggestedName,
                                                  std::uint64_t expectedLength = 0);
