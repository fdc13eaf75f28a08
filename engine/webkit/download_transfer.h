#pragma once

// Takes a download over from WebKit. WebKit's own download path moves about 30 MiB/s on these
// machines, a tenth of what the network gives, because its network process writes and reports
// every few kilobytes. A transfer asks for the same address again with libsoup, on a thread of
// its own, carrying what WebKit would have sent (the request's headers, the view's user agent,
// the engine's languages, cookies and proxy), and streams the body straight to the download
// handler. Until the new response has shown that it is the same resource, WebKit's download
// goes on; whoever decides on the main thread keeps the one that works.

#include <libsoup/soup.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cef_download_handler.h"
#include "engine/cef_ref_ptr.h"
#include "engine/webkit/proxy_plan.h"

namespace engine_webkit {

// The largest piece a download hands the handler at once, from WebKit's staging file or from a
// transfer; the handler's interface counts in int.
constexpr std::size_t DOWNLOAD_CHUNK_SIZE = 64 * 1024;

// The value of a response's header with the spaces around it cut off, every line of it joined;
// empty when the header is absent or `headers` is null.
std::string HeaderValue(SoupMessageHeaders* headers, const char* name);

// True when the headers forbid storing the response (Cache-Control: no-store): such a resource
// must not be asked for again.
bool ForbidsStoring(SoupMessageHeaders* headers);

struct TransferRequest {
  std::string uri;
  // Header lines to send, as WebKit would have: its request's own headers, then User-Agent,
  // Accept-Language and Cookie.
  std::vector<std::pair<std::string, std::string>> headers;
  // The engine's proxy configuration; nothing means the desktop's settings.
  std::optional<ProxyPlan> proxy;
  // The length that WebKit's response announced, 0 when it announced none. A response of
  // another length is another resource, and the transfer is refused.
  std::uint64_t expectedLength = 0;
  // What else WebKit's response said about the resource, as its header values (empty when it
  // sent none): a response whose type or validators differ is another resource too.
  std::string expectedType;
  std::string expectedEntityTag;
  std::string expectedLastModified;
};

class DownloadTransfer {
 public:
  // What the main thread hears once the new response is in: true when it is a 200 response of
  // the expected length, type, ETag and Last-Modified, with no content encoding, that allows
  // storing, so the transfer can take over; false when the transfer has ended and WebKit's
  // download should go on.
  using AnswerCallback = std::function<void(bool acceptable)>;

  // Starts the request on a thread of its own; `answered` runs on the main thread, once. The
  // transfer then waits for Proceed or Abort.
  static std::shared_ptr<DownloadTransfer> Start(TransferRequest request, AnswerCallback answered);

  // Streams the body to `handler` in pieces of at most 64 KiB, then calls Complete, or, when the
  // body ends early, fails or the handler returns false, releases the handler without Complete.
  // The handler is called and released on the transfer's thread. Every few MiB the transfer
  // waits until the engine's file thread has run what was posted to it so far, so a slow disk
  // holds the network back instead of filling memory. Main thread, after an acceptable answer.
  void Proceed(CefRefPtr<CefDownloadHandler> handler);
  // Ends the transfer without delivering anything. Any thread; harmless after the end.
  void Abort();

  // Aborts every transfer still running and waits for their threads, so none calls a handler
  // while the process exits. Called once, at exit.
  static void StopAll();

  struct State;

 private:
  explicit DownloadTransfer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace engine_webkit
