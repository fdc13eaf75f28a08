#pragma once

// Hands a download that WebKit started to the download handler of the browser's client. WebKit
// writes the bytes into a staging file of the binding's own; the bridge reads them back as WebKit
// reports progress and passes them to the handler chunk by chunk, in order, then signals the end.
// A download that no handler takes is cancelled before WebKit writes anything anywhere. A GET of
// an http or https address is also asked for again by a transfer of the binding's own
// (download_transfer.h), which takes the handler over when its response is the same resource,
// and WebKit's download is then cancelled; until that answer nothing is handed on.

#include <webkit2/webkit2.h>

#include "engine/webkit/download_links.h"
#include "engine/webkit/engine_context.h"

namespace engine_webkit {

// Takes charge of `download`, just started by the engine's web context, staging it in the
// engine's staging folder. The bridge lives as long as the download object. When the download
// reaches its destination decision, the client of the browser whose view started it is asked for a
// download handler (with the MIME type, the suggested name and the content length, 0 when
// unknown); without a view, a request handler, a handler or a staging folder the download is
// cancelled. Runs on the main thread.
void BridgeDownload(WebKitDownload* download, const EngineContext& engine);

// Notes on `download`, which the binding has just started for a click on a download link, what
// the click said. The bridge then keeps the link's name when the server names no file itself,
// does not count the download against the page's limit again (the click was judged already), and
// knows the request's origin: the link's own, so a repeat carries what WebKit's request carried.
void MarkLinkDownload(WebKitDownload* download, const LinkDownload& link);

}  // namespace engine_webkit
