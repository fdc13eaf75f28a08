#include "engine/webkit/download_bridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/cef_download_handler.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"
#include "engine/webkit/download_staging.h"
#include "engine/webkit/download_transfer.h"
#include "engine/webkit/engine_log.h"
#include "engine/webkit/webkit_browser.h"

namespace engine_webkit {
namespace {

// How long a transfer may take to answer before WebKit's download is handed on after all: a
// server that serves one connection at a time answers the repeated request only once WebKit's
// own has ended, and some never answer it.
constexpr guint TAKEOVER_ANSWER_MS = 2000;

// Where MarkLinkDownload keeps the click on the download object.
constexpr const char* LINK_KEY = "velk-download-link";

const LinkDownload* LinkOf(WebKitDownload* download) {
  return static_cast<const LinkDownload*>(g_object_get_data(G_OBJECT(download), LINK_KEY));
}

// The scheme and host of an address in lower case, empty when it has none. Two addresses that
// share them are of one site here; that is narrower than the registrable domain (example.com
// and www.example.com differ), which only ever costs a repeat, never sends more.
std::string SchemeAndHost(const char* address) {
  if (address == nullptr) return std::string();
  g_autoptr(GUri) uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr || g_uri_get_host(uri) == nullptr) return std::string();
  g_autofree char* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  g_autofree char* host = g_ascii_strdown(g_uri_get_host(uri), -1);
  return std::string(scheme) + "://" + host;
}

bool HeaderIs(SoupMessageHeaders* headers, const char* name, const char* value) {
  const char* sent = soup_message_headers_get_one(headers, name);
  return sent != nullptr && g_ascii_strcasecmp(sent, value) == 0;
}

// True when the page the view shows, at `pageAddress`, is of the site of `address`.
bool SameSiteAsPage(const char* address, const char* pageAddress) {
  const std::string site = SchemeAndHost(address);
  return !site.empty() && site == SchemeAndHost(pageAddress);
}

// True when a repeat of WebKit's request to `address` can carry exactly the credentials WebKit's
// did: every cookie that the cookie manager holds for the address, and nothing else. That is so
// only when the request had no initiator or one of the address's own site (Sec-Fetch-Site, which
// WebKit sets from the document that started the request), because a cross-site initiator
// withholds the SameSite cookies from WebKit's request; and, for a request of a frame rather than
// of the page itself, only when the page around it is of the address's site as well, because
// the engine also withholds SameSite (and third-party) cookies from a frame inside a foreign
// page. An authorisation, from the request or from user information in the address, is the
// engine's to send after a challenge, so it is never repeated.
bool RepeatSendsWhatTheEngineSent(const char* address, SoupMessageHeaders* headers,
                                  const char* pageAddress) {
  if (headers == nullptr || soup_message_headers_get_one(headers, "Authorization") != nullptr) {
    return false;
  }
  g_autoptr(GUri) uri = g_uri_parse(address, G_URI_FLAGS_HAS_PASSWORD, nullptr);
  if (uri == nullptr || g_uri_get_user(uri) != nullptr || g_uri_get_password(uri) != nullptr) {
    return false;
  }
  if (!HeaderIs(headers, "Sec-Fetch-Site", "same-origin") &&
      !HeaderIs(headers, "Sec-Fetch-Site", "same-site") &&
      !HeaderIs(headers, "Sec-Fetch-Site", "none")) {
    return false;
  }
  return HeaderIs(headers, "Sec-Fetch-Dest", "document") || SameSiteAsPage(address, pageAddress);
}

class DownloadBridge {
 public:
  DownloadBridge(WebKitDownload* download, const EngineContext& engine)
      : download(download), engine(engine), stagingFolder(engine.stagingFolder) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), this);
    g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedData), this);
    g_signal_connect(download, "failed", G_CALLBACK(OnFailed), this);
    g_signal_connect(download, "finished", G_CALLBACK(OnFinished), this);
  }

  DownloadBridge(const DownloadBridge&) = delete;
  DownloadBridge& operator=(const DownloadBridge&) = delete;

  // Runs when the download object is finalized; its signals are gone with it. A download that
  // still has its handler then ended with neither "finished" nor "failed", which is what WebKit
  // does when its network process dies mid-download.
  ~DownloadBridge() {
    if (handler) {
      ReportEngineNotice(LOG_SEVERITY_WARNING,
                         "download failed: the engine dropped it before it finished");
    }
    End();
  }

 private:
  static gboolean OnDecideDestination(WebKitDownload*, gchar* suggestedName, gpointer data) {
    static_cast<DownloadBridge*>(data)->Decide(suggestedName != nullptr ? suggestedName : "");
    // Handled in every case: WebKit's own choice would be a folder of the user's.
    return TRUE;
  }

  static void OnReceivedData(WebKitDownload*, guint64, gpointer data) {
    static_cast<DownloadBridge*>(data)->DeliverReceived();
  }

  static void OnFailed(WebKitDownload*, GError* error, gpointer data) {
    auto* self = static_cast<DownloadBridge*>(data);
    if (self->handler &&
        !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      ReportEngineNotice(LOG_SEVERITY_WARNING,
                         std::string("download failed: ") + (error ? error->message : "unknown"));
    }
    self->End();
  }

  // Also emitted after "failed"; then the bridge has already ended.
  static void OnFinished(WebKitDownload*, gpointer data) {
    static_cast<DownloadBridge*>(data)->Finish();
  }

  void Decide(std::string suggestedName) {
    CefRefPtr<WebKitBrowser> browser =
        WebKitBrowser::FromView(webkit_download_get_web_view(download));
    if (!browser || stagingFolder.empty()) {
      Cancel();
      return;
    }
    const LinkDownload* link = LinkOf(download);
    // A download the page started without the player, past its limit, is refused before the
    // client hears of it: no file, no notice.
    if (link == nullptr && !browser->AllowPageDownload(RequestedAddress())) {
      Cancel();
      return;
    }
    std::string mimeType;
    std::int64_t contentLength = 0;
    const char* serversName = nullptr;
    if (WebKitURIResponse* response = webkit_download_get_response(download)) {
      if (const char* type = webkit_uri_response_get_mime_type(response)) mimeType = type;
      contentLength = static_cast<std::int64_t>(
          std::min<guint64>(webkit_uri_response_get_content_length(response),
                            std::numeric_limits<std::int64_t>::max()));
      serversName = webkit_uri_response_get_suggested_filename(response);
    }
    // The name the link asks for stands unless the server names the file itself, as browsers
    // do; either way the client's naming rule has the last word on what is safe.
    if (link != nullptr && !link->name.empty() && (serversName == nullptr || *serversName == 0)) {
      suggestedName = link->name;
    }
    CefRefPtr<CefDownloadHandler> taken;
    CefRefPtr<CefRequestHandler> requestHandler = browser->RequestHandler();
    if (!requestHandler ||
        !requestHandler->GetDownloadHandler(browser.get(), CefString(mimeType),
                                            CefString(suggestedName), contentLength, taken) ||
        !taken) {
      Cancel();
      return;
    }
    handler = taken;
    stagingPath = NewStagingPath(stagingFolder);
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, stagingPath.c_str());
    OfferTakeover(webkit_download_get_web_view(download));
  }

  // The address WebKit's request for the download asked for; empty when it has none.
  std::string RequestedAddress() const {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    return uri != nullptr ? std::string(uri) : std::string();
  }

  // Asks for the same address again through a transfer of the binding's own, when WebKit's
  // request can be repeated without effects and exactly: a GET of an http or https address that
  // WebKit reached without a redirect, whose response does not forbid storing it
  // (Cache-Control: no-store, which a one-time answer sends), whose credentials the repeat can
  // know (RepeatSendsWhatTheEngineSent) and that goes through no proxy the engine names (a proxy
  // may challenge WebKit's network process, which answers it unseen). Until the answer, or for
  // at most TAKEOVER_ANSWER_MS, what WebKit stages waits in the staging file; the download stays
  // referenced until the answer (or the cookies, when no transfer started), so the bridge
  // outlives both.
  void OfferTakeover(WebKitWebView* view) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    WebKitURIResponse* response = webkit_download_get_response(download);
    const char* method = webkit_uri_request_get_http_method(request);
    // Only a plain 200 answer can be compared with the repeat's, which must be a 200 as well.
    if (view == nullptr || response == nullptr ||
        (method != nullptr && std::strcmp(method, "GET") != 0) ||
        webkit_uri_response_get_status_code(response) != SOUP_STATUS_OK ||
        (engine.proxyPlan && engine.proxyPlan->mode == ProxyPlan::Mode::Custom)) {
      return;
    }
    // The repeat goes only to the address WebKit asked for: when WebKit followed a redirect, its
    // answer came from an address whose cookies and referrer it chose hop by hop, and the repeat
    // would have to guess them.
    const char* requested = webkit_uri_request_get_uri(request);
    const char* uri = webkit_uri_response_get_uri(response);
    if (uri == nullptr || requested == nullptr || std::strcmp(uri, requested) != 0 ||
        (!g_str_has_prefix(uri, "http://") && !g_str_has_prefix(uri, "https://"))) {
      return;
    }
    SoupMessageHeaders* requestHeaders = webkit_uri_request_get_http_headers(request);
    // A download link's own request has no initiator for WebKit, which sends every cookie of
    // the address; the link was of the frame's own origin, so the page around it decides.
    const LinkDownload* link = LinkOf(download);
    if (link != nullptr
            ? !SameSiteAsPage(uri, webkit_web_view_get_uri(view))
            : !RepeatSendsWhatTheEngineSent(uri, requestHeaders, webkit_web_view_get_uri(view))) {
      return;
    }
    SoupMessageHeaders* answered = webkit_uri_response_get_http_headers(response);
    if (ForbidsStoring(answered)) return;
    takeover.uri = uri;
    takeover.expectedType = HeaderValue(answered, "Content-Type");
    takeover.expectedEntityTag = HeaderValue(answered, "ETag");
    takeover.expectedLastModified = HeaderValue(answered, "Last-Modified");
    if (requestHeaders != nullptr) {
      soup_message_headers_foreach(requestHeaders, KeepRepeatableHeader, &takeover.headers);
    }
    if (const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(view))) {
      takeover.headers.emplace_back("User-Agent", agent);
    }
    if (!engine.acceptLanguage.empty()) {
      takeover.headers.emplace_back("Accept-Language", engine.acceptLanguage);
    }
    takeover.proxy = engine.proxyPlan;
    takeover.expectedLength = webkit_uri_response_get_content_length(response);
    answerTimeout = g_timeout_add(TAKEOVER_ANSWER_MS, OnAnswerLate, this);
    g_object_ref(download);
    webkit_cookie_manager_get_cookies(
        webkit_website_data_manager_get_cookie_manager(engine.dataManager.get()), uri, nullptr,
        OnCookies, this);
  }

  // The headers of WebKit's request that mean the same when sent again. The transport's own
  // (Host, Connection, lengths) are left to libsoup, and the transfer asks for the body
  // unencoded itself, so it comes as WebKit would save it.
  static void KeepRepeatableHeader(const char* name, const char* value, gpointer data) {
    for (const char* own : {"Host", "Connection", "Content-Length", "Accept-Encoding", "Range",
                            "Cookie", "User-Agent", "Accept-Language"}) {
      if (g_ascii_strcasecmp(name, own) == 0) return;
    }
    static_cast<std::vector<std::pair<std::string, std::string>>*>(data)->emplace_back(name, value);
  }

  static void OnCookies(GObject* manager, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<DownloadBridge*>(data);
    GList* cookies =
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
    std::string header;
    for (GList* item = cookies; item != nullptr; item = item->next) {
      auto* cookie = static_cast<SoupCookie*>(item->data);
      if (!header.empty()) header += "; ";
      header += std::string(soup_cookie_get_name(cookie)) + "=" + soup_cookie_get_value(cookie);
    }
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    if (!self->TakeoverPending()) {
      // WebKit's download ended while the cookies were read; it stays as it ended.
      g_object_unref(self->download);
      return;
    }
    if (!header.empty()) self->takeover.headers.emplace_back("Cookie", header);
    self->transfer = DownloadTransfer::Start(
        std::move(self->takeover), [self](bool acceptable) { self->Answered(acceptable); });
  }

  // No answer in time: WebKit's download goes on alone from what it staged so far, and a later
  // answer finds nothing pending. The reference on the download stays until that answer, which
  // comes soon after the transfer is aborted, or until the cookies when no transfer started.
  // The clock only runs while the takeover is pending, so the bridge is alive here.
  static gboolean OnAnswerLate(gpointer data) {
    auto* self = static_cast<DownloadBridge*>(data);
    self->answerTimeout = 0;
    self->DropTakeover();
    self->DeliverReceived();
    return G_SOURCE_REMOVE;
  }

  // The transfer's answer, on the main thread. An acceptable one that comes while the takeover
  // is still pending takes the handler over and WebKit's download is cancelled; otherwise
  // WebKit's download goes on from the staged bytes, which a time limit that ran out has
  // already handed on.
  void Answered(bool acceptable) {
    const bool pending = TakeoverPending();
    StopAnswerClock();
    std::shared_ptr<DownloadTransfer> answered = std::move(transfer);
    if (pending && handler && acceptable) {
      CefRefPtr<CefDownloadHandler> taken = handler;
      handler = nullptr;
      answered->Proceed(taken);
      webkit_download_cancel(download);
    } else {
      answered->Abort();
      if (pending) DeliverReceived();
    }
    // Last: dropping the reference may finalize the download, and this bridge with it.
    g_object_unref(download);
  }

  // A takeover is pending exactly while the time limit for its answer runs.
  bool TakeoverPending() const { return answerTimeout != 0; }

  // Stops waiting for a transfer's answer; WebKit's download decides the outcome alone.
  void DropTakeover() {
    StopAnswerClock();
    if (transfer) transfer->Abort();
  }

  // Removes the time limit for the answer, so it never fires once nothing is pending or the
  // bridge is gone.
  void StopAnswerClock() {
    if (answerTimeout != 0) {
      g_source_remove(answerTimeout);
      answerTimeout = 0;
    }
  }

  // Hands a handler, if there is one, everything WebKit has received so far.
  void DeliverReceived() {
    if (handler) Deliver(webkit_download_get_received_data_length(download));
  }

  // Hands the handler the staged bytes up to `total`, or up to the end of the file when the file
  // is shorter: WebKit's file runs ahead of its totals, and a short read only means the rest
  // comes with a later report.
  void Deliver(std::uint64_t total) {
    if (TakeoverPending()) return;
    if (file < 0) {
      file = open((stagingPath + PARTIAL_DOWNLOAD_SUFFIX).c_str(), O_RDONLY | O_CLOEXEC);
      if (file < 0) return;
    }
    std::vector<char> buffer(DOWNLOAD_CHUNK_SIZE);
    while (handler && delivered < total) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(DOWNLOAD_CHUNK_SIZE, total - delivered));
      const ssize_t count = read(file, buffer.data(), wanted);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        ReportEngineNotice(LOG_SEVERITY_WARNING,
                           std::string("cannot read a staged download: ") + std::strerror(errno));
        Cancel();
        return;
      }
      if (count == 0) return;
      delivered += static_cast<std::uint64_t>(count);
      if (!handler->ReceivedData(buffer.data(), static_cast<int>(count))) {
        Cancel();
        return;
      }
    }
  }

  void Finish() {
    DropTakeover();
    if (!handler) return;
    // WebKit has renamed the partial file over the placeholder by now. A descriptor opened
    // earlier still reads the same file; otherwise the finished file is read whole.
    if (file < 0) {
      file = open(stagingPath.c_str(), O_RDONLY | O_CLOEXEC);
      if (file < 0) {
        ReportEngineNotice(LOG_SEVERITY_WARNING, "a finished download cannot be read back");
        End();
        return;
      }
    }
    Deliver(std::numeric_limits<std::uint64_t>::max());
    if (!handler) return;
    const guint64 expected = webkit_download_get_received_data_length(download);
    if (delivered != expected) {
      ReportEngineNotice(LOG_SEVERITY_WARNING, "a finished download was read back with " +
                                                   std::to_string(delivered) + " of " +
                                                   std::to_string(expected) + " bytes");
      End();
      return;
    }
    // WebKit reports a body that its server cut short of the announced length as finished, as
    // the transfer would take its end of stream; only the length shows it is not the file.
    const std::uint64_t announced = AnnouncedLength();
    if (announced != 0 && expected != announced) {
      ReportEngineNotice(LOG_SEVERITY_WARNING, "download failed: the body ended after " +
                                                   std::to_string(expected) + " of " +
                                                   std::to_string(announced) + " bytes");
      End();
      return;
    }
    handler->Complete();
    End();
  }

  // The length WebKit's response announced for what WebKit saves, 0 when it announced none. An
  // encoded body is saved decoded, so its announced (encoded) length says nothing about the
  // saved one and counts as none.
  std::uint64_t AnnouncedLength() const {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (response == nullptr) return 0;
    const std::string encoding =
        HeaderValue(webkit_uri_response_get_http_headers(response), "Content-Encoding");
    if (!encoding.empty() && g_ascii_strcasecmp(encoding.c_str(), "identity") != 0) return 0;
    return webkit_uri_response_get_content_length(response);
  }

  // Cancels the download; WebKit then reports it failed, and the bridge ends there.
  void Cancel() {
    handler = nullptr;
    webkit_download_cancel(download);
  }

  // Releases the handler (without Complete when the download did not finish), closes the staged
  // file and removes it with its placeholder. Running it again does nothing more.
  void End() {
    DropTakeover();
    handler = nullptr;
    if (file >= 0) {
      close(file);
      file = -1;
    }
    if (!stagingPath.empty()) {
      RemoveStagedFiles(stagingPath);
      stagingPath.clear();
    }
  }

  WebKitDownload* const download;
  const EngineContext& engine;
  const std::string stagingFolder;
  // The repeated request while it is being prepared, and the transfer once it runs.
  TransferRequest takeover;
  std::shared_ptr<DownloadTransfer> transfer;
  // The time limit for the transfer's answer: it runs from the offer until the transfer's
  // answer, its expiry or the end of WebKit's download, so it also marks the takeover as
  // pending. 0 for none.
  guint answerTimeout = 0;
  std::string stagingPath;
  CefRefPtr<CefDownloadHandler> handler;
  int file = -1;
  std::uint64_t delivered = 0;
};

}  // namespace

void MarkLinkDownload(WebKitDownload* download, const LinkDownload& link) {
  g_object_set_data_full(G_OBJECT(download), LINK_KEY, new LinkDownload(link),
                         [](gpointer data) { delete static_cast<LinkDownload*>(data); });
}

void BridgeDownload(WebKitDownload* download, const EngineContext& engine) {
  auto* bridge = new DownloadBridge(download, engine);
  g_object_set_data_full(G_OBJECT(download), "velk-download-bridge", bridge,
                         [](gpointer data) { delete static_cast<DownloadBridge*>(data); });
}

}  // namespace engine_webkit
