#pragma once

// Hands a download that WebKit started to the download handler of the browser's client. WebKit
// writes the bytes into a staging file of the binding's own; the bridge reads them back as WebKit
// reports progress and passes them to the handler chunk by chunk, in order, then signals the end.
// A download that no handler takes is cancelled before WebKit writes anything anywhere.

#include <webkit2/webkit2.h>

#include <string>

namespace engine_webkit {

// Takes charge of `download`, just started by the engine's web context, staging it in
// `stagingFolder`. The bridge lives as long as the download object. When the download reaches
// its destination decision, the client of the browser whose view started it is asked for a
// download handler (with the MIME type, the suggested name and the content length, 0 when
// unknown); without a view, a request handler, a handler or a staging folder the download is
// cancelled. Runs on the main thread.
void BridgeDownload(WebKitDownload* download, const std::string& stagingFolder);

}  // namespace engine_webkit
