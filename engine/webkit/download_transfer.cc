#include "engine/webkit/download_transfer.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/cef_ref_counted.h"
#include "engine/cef_task.h"
#include "engine/engine.h"
#include "engine/webkit/engine_log.h"
#include "platform/platform.h"

namespace engine_webkit {

struct DownloadTransfer::State {
  enum class Decision { Pending, Proceed, Abort };

  std::mutex mutex;
  std::condition_variable changed;
  Decision decision = Decision::Pending;
  CefRefPtr<CefDownloadHandler> handler;
  bool finished = false;
  GCancellable* const cancellable = g_cancellable_new();

  ~State() { g_object_unref(cancellable); }
};

namespace {

// How much is read from the network at once.
constexpr std::size_t READ_SIZE = 4 * DOWNLOAD_CHUNK_SIZE;
// How far the network may run ahead of the file thread.
constexpr std::uint64_t FILE_THREAD_SLACK = 8 * 1024 * 1024;

std::mutex g_runningMutex;
std::vector<std::shared_ptr<DownloadTransfer::State>> g_running;

// Marks the moment the file thread reaches it: everything posted there before has run.
class FileThreadMark final : public CefTask, public CefRefCounted {
 public:
  void Execute(CefThreadId) override {
    std::lock_guard<std::mutex> lock(mutex);
    reached = true;
    done.notify_all();
  }

  // Waits for the mark, giving up when the transfer is cancelled.
  void Wait(GCancellable* cancellable) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!reached && !g_cancellable_is_cancelled(cancellable)) {
      done.wait_for(lock, std::chrono::milliseconds(50));
    }
  }

 private:
  std::mutex mutex;
  std::condition_variable done;
  bool reached = false;
};

void WaitForFileThread(GCancellable* cancellable) {
  CefRefPtr<FileThreadMark> mark = new FileThreadMark();
  if (CefPostTask(TID_FILE, mark.get())) mark->Wait(cancellable);
}

void ApplyProxy(SoupSession* session, const std::optional<ProxyPlan>& plan) {
  if (!plan || plan->mode == ProxyPlan::Mode::DesktopDefault) return;
  if (plan->mode == ProxyPlan::Mode::NoProxy) {
    soup_session_set_proxy_resolver(session, nullptr);
    return;
  }
  GProxyResolver* resolver = g_simple_proxy_resolver_new(
      plan->defaultProxy.empty() ? nullptr : plan->defaultProxy.c_str(), nullptr);
  for (const auto& [scheme, uri] : plan->schemeProxies) {
    g_simple_proxy_resolver_set_uri_proxy(G_SIMPLE_PROXY_RESOLVER(resolver), scheme.c_str(),
                                          uri.c_str());
  }
  soup_session_set_proxy_resolver(session, resolver);
  g_object_unref(resolver);
}

// True when the repeat reaches the server without a proxy, as the desktop's settings or the
// engine's plan say for this address. Through a proxy WebKit's network process may have answered
// a challenge of the proxy's that the repeat knows nothing of, so it is not made.
bool GoesDirect(const TransferRequest& request, GCancellable* cancellable) {
  if (request.proxy && request.proxy->mode == ProxyPlan::Mode::NoProxy) return true;
  if (request.proxy && request.proxy->mode == ProxyPlan::Mode::Custom) return false;
  g_auto(GStrv) proxies = g_proxy_resolver_lookup(g_proxy_resolver_get_default(),
                                                  request.uri.c_str(), cancellable, nullptr);
  return proxies != nullptr && proxies[0] != nullptr && std::strcmp(proxies[0], "direct://") == 0 &&
         proxies[1] == nullptr;
}

// True when the repeated response describes what WebKit's response described: the same
// announced length, type and validators, no content coding (every coding the response names
// counts, so the whole list is read), and nothing that forbids storing the body.
bool AnswersTheSameResource(SoupMessageHeaders* response, std::uint64_t length,
                            const TransferRequest& request) {
  const std::string encoding = HeaderValue(response, "Content-Encoding");
  if (!encoding.empty() && g_ascii_strcasecmp(encoding.c_str(), "identity") != 0) return false;
  if (ForbidsStoring(response)) return false;
  return length == request.expectedLength &&
         g_ascii_strcasecmp(HeaderValue(response, "Content-Type").c_str(),
                            request.expectedType.c_str()) == 0 &&
         HeaderValue(response, "ETag") == request.expectedEntityTag &&
         HeaderValue(response, "Last-Modified") == request.expectedLastModified;
}

// Streams the body to the handler. Returns true when it arrived whole and Complete was called.
bool Stream(GInputStream* body, std::uint64_t length, CefRefPtr<CefDownloadHandler> handler,
            GCancellable* cancellable) {
  std::vector<char> buffer(READ_SIZE);
  std::uint64_t delivered = 0;
  std::uint64_t synced = 0;
  for (;;) {
    g_autoptr(GError) error = nullptr;
    const gssize count =
        g_input_stream_read(body, buffer.data(), buffer.size(), cancellable, &error);
    if (count < 0) {
      if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        ReportEngineNotice(LOG_SEVERITY_WARNING, std::string("download failed: ") + error->message);
      }
      return false;
    }
    if (count == 0) break;
    for (gssize at = 0; at < count;) {
      const int piece = static_cast<int>(std::min<gssize>(DOWNLOAD_CHUNK_SIZE, count - at));
      if (!handler->ReceivedData(buffer.data() + at, piece)) return false;
      at += piece;
    }
    delivered += static_cast<std::uint64_t>(count);
    if (delivered - synced >= FILE_THREAD_SLACK) {
      WaitForFileThread(cancellable);
      synced = delivered;
    }
  }
  if (length != 0 && delivered != length) {
    ReportEngineNotice(LOG_SEVERITY_WARNING, "download failed: the body ended after " +
                                                 std::to_string(delivered) + " of " +
                                                 std::to_string(length) + " bytes");
    return false;
  }
  handler->Complete();
  return true;
}

void Run(std::shared_ptr<DownloadTransfer::State> state, TransferRequest request,
         DownloadTransfer::AnswerCallback answered) {
  using Decision = DownloadTransfer::State::Decision;
  // libsoup's synchronous calls run a loop of their own; it must not be the main thread's.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  SoupSession* session = soup_session_new();
  // The body is handed on as the server sends it, so nothing is asked for encoded: WebKit saves
  // downloads decoded, and a length check on an encoded body would be wrong.
  soup_session_remove_feature_by_type(session, SOUP_TYPE_CONTENT_DECODER);
  ApplyProxy(session, request.proxy);
  SoupMessage* message = GoesDirect(request, state->cancellable)
                             ? soup_message_new(SOUP_METHOD_GET, request.uri.c_str())
                             : nullptr;
  GInputStream* body = nullptr;
  std::uint64_t length = 0;
  bool sameResource = false;
  if (message != nullptr) {
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    for (const auto& [name, value] : request.headers) {
      soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    // Without the header a server may choose any encoding; the body is wanted as it is.
    soup_message_headers_replace(headers, "Accept-Encoding", "identity");
    // The repeat is WebKit's request to WebKit's address and nothing else: a redirect answer
    // ends it (it is not a 200), so neither the cookies nor the body of another address are
    // ever involved, and WebKit's own download goes on.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    body = soup_session_send(session, message, state->cancellable, nullptr);
    SoupMessageHeaders* response = soup_message_get_response_headers(message);
    const goffset announced = soup_message_headers_get_content_length(response);
    length = announced > 0 ? static_cast<std::uint64_t>(announced) : 0;
    sameResource = AnswersTheSameResource(response, length, request);
  }
  const bool acceptable =
      body != nullptr && sameResource && soup_message_get_status(message) == SOUP_STATUS_OK;
  platform::PostTask([answered = std::move(answered), acceptable] { answered(acceptable); });

  if (acceptable) {
    CefRefPtr<CefDownloadHandler> handler;
    {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->changed.wait(lock, [&] { return state->decision != Decision::Pending; });
      handler = std::move(state->handler);
      state->handler = nullptr;
    }
    // A handler released without Complete reports the download as failed; either way it is
    // released here, on the transfer's thread.
    if (handler) Stream(body, length, handler, state->cancellable);
    handler = nullptr;
  }
  if (body != nullptr) {
    g_input_stream_close(body, nullptr, nullptr);
    g_object_unref(body);
  }
  if (message != nullptr) g_object_unref(message);
  g_object_unref(session);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);

  {
    std::lock_guard<std::mutex> lock(g_runningMutex);
    std::erase(g_running, state);
  }
  std::lock_guard<std::mutex> lock(state->mutex);
  state->finished = true;
  state->changed.notify_all();
}

}  // namespace

std::string HeaderValue(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers != nullptr ? soup_message_headers_get_list(headers, name) : nullptr;
  if (value == nullptr) return std::string();
  std::string text = value;
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool ForbidsStoring(SoupMessageHeaders* headers) {
  const char* cacheControl =
      headers != nullptr ? soup_message_headers_get_list(headers, "Cache-Control") : nullptr;
  return cacheControl != nullptr && soup_header_contains(cacheControl, "no-store");
}

std::shared_ptr<DownloadTransfer> DownloadTransfer::Start(TransferRequest request,
                                                          AnswerCallback answered) {
  auto state = std::make_shared<State>();
  {
    std::lock_guard<std::mutex> lock(g_runningMutex);
    g_running.push_back(state);
  }
  std::thread(Run, state, std::move(request), std::move(answered)).detach();
  return std::shared_ptr<DownloadTransfer>(new DownloadTransfer(state));
}

void DownloadTransfer::Proceed(CefRefPtr<CefDownloadHandler> handler) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->decision != State::Decision::Pending) return;
  state_->decision = State::Decision::Proceed;
  state_->handler = std::move(handler);
  state_->changed.notify_all();
}

void DownloadTransfer::Abort() {
  g_cancellable_cancel(state_->cancellable);
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->decision == State::Decision::Pending) state_->decision = State::Decision::Abort;
  state_->changed.notify_all();
}

void DownloadTransfer::StopAll() {
  std::vector<std::shared_ptr<State>> running;
  {
    std::lock_guard<std::mutex> lock(g_runningMutex);
    running = g_running;
  }
  for (const std::shared_ptr<State>& state : running) {
    DownloadTransfer(state).Abort();
    std::unique_lock<std::mutex> lock(state->mutex);
    state->changed.wait(lock, [&] { return state->finished; });
  }
}

}  // namespace engine_webkit
