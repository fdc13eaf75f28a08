/*
 * Serves the demo's pages, login and downloads over HTTP with libsoup. Start opens the optional
 * log and extra folder, listens on loopback and settles the port and game host. Once a GLib main
 * loop runs, libsoup calls HandleRequest for each request, which logs it and hands it to Route.
 * Route chooses a page or a handler by method and path, and that fills in status, headers and body
 * on the message. A good login redirects the browser to the game page on the game host, which may
 * be this same server.
 */
#include "demo/server/demo_server.h"

#include <charconv>
#include <cstdint>

#include "demo/server/pages.h"
#include "demo/server/pattern_body.h"
#include "demo/server/routes.h"
#include "demo/server/session_token.h"

namespace demo {
namespace {

// The demo account is public: it is printed on the login page and protects nothing.
constexpr std::string_view DEMO_ACCOUNT = "demo";
constexpr std::string_view DEMO_PASSWORD = "velk2026";
constexpr std::string_view LOGIN_ERROR = "账号或密码错误，请重新输入。";

// Generated downloads may be as large as 2 GiB, enough to exercise long transfers without a
// test ever waiting on something larger.
constexpr std::uint64_t MAX_GENERATED_SIZE = 2ull * 1024 * 1024 * 1024;

// The view points into the table and dies with it. A missing table, a missing key and an empty
// value all read as empty, so callers cannot tell them apart.
std::string_view QueryValue(GHashTable* query, const char* key) {
  if (query == nullptr) return {};
  const auto* value = static_cast<const char*>(g_hash_table_lookup(query, key));
  return value == nullptr ? std::string_view() : std::string_view(value);
}

std::string_view HeaderValue(SoupServerMessage* message, const char* name) {
  const char* value =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

void SendPage(SoupServerMessage* message, guint status, const std::string& html) {
  soup_server_message_set_status(message, status, nullptr);
  // The demo pages change with every run and every login, so no browser may keep them.
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control",
                               "no-store");
  // SOUP_MEMORY_COPY gives libsoup its own copy, because html is usually a temporary that is gone
  // before the response is written out.
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                   html.data(), html.size());
}

void SendNotFound(SoupServerMessage* message) {
  SendPage(message, SOUP_STATUS_NOT_FOUND,
           ErrorPage("404 页面不存在", "你要找的页面已消失在迷雾中。"));
}

void SendMethodNotAllowed(SoupServerMessage* message, const char* allowed) {
  // HTTP requires a 405 answer to list the supported methods in Allow.
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow", allowed);
  SendPage(message, SOUP_STATUS_METHOD_NOT_ALLOWED, ErrorPage("405 不支持的请求", allowed));
}

// Tells whether `name` may be offered as a download name: not empty, UTF-8, and free of
// slashes and control characters, which would let it name a folder or break the header.
bool IsDownloadName(std::string_view name) {
  // The length is passed because a view need not end in a NUL. AttachmentDisposition counts lead
  // bytes, so it relies on this check for well-formed UTF-8.
  if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    return false;
  }
  // With a signed char, the bytes of Chinese names would be negative and fail the test against
  // 0x20.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '/') return false;
  }
  return true;
}

// Builds the Content-Disposition value of an attachment named `name`. The quoted name carries
// ASCII names as they are; a name with other characters also gets the RFC 5987 form, which
// browsers prefer, with an ASCII stand-in for older readers.
std::string AttachmentDisposition(std::string_view name) {
  // For example, "é.zip" has the bytes C3 A9 for its first letter: C3 adds one "_", A9 adds
  // nothing, and the result is filename="_.zip"; filename*=UTF-8''%C3%A9.zip.
  std::string quoted;
  bool ascii = true;
  for (unsigned char c : name) {
    if (c >= 0x80) {
      // One stand-in per character: only the lead byte of a UTF-8 sequence adds one.
      ascii = false;
      if (c >= 0xc0) quoted += '_';
      continue;
    }
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += static_cast<char>(c);
  }
  std::string value = "attachment; filename=\"" + quoted + "\"";
  if (!ascii) {
    const std::string text(name);
    // The listed characters are those RFC 5987 allows unescaped beyond the ones GLib already
    // leaves alone. FALSE makes it percent-encode the non-ASCII bytes too.
    gchar* encoded = g_uri_escape_string(text.c_str(), "!#$&+^`|", FALSE);
    value += "; filename*=UTF-8''";
    value += encoded;
    g_free(encoded);
  }
  return value;
}

}  // namespace

// Every failure returns null, and the unique_ptr then destroys the half-built object, whose
// destructor skips a server_ that is still null.
std::unique_ptr<DemoServer> DemoServer::Start(const ServerOptions& options, std::string& error) {
  std::unique_ptr<DemoServer> self(new DemoServer());
  if (!options.logFile.empty()) {
    self->log_ = RequestLog::Open(options.logFile, error);
    if (!self->log_) return nullptr;
  }
  if (!options.extraDir.empty()) {
    self->extraDir_ = ExtraDir::Open(options.extraDir, error);
    if (!self->extraDir_) return nullptr;
  }

  self->server_ = soup_server_new(nullptr, nullptr);
  // The null path makes this the handler for all paths. It keeps a raw pointer to the object,
  // which stays valid when the unique_ptr is moved.
  soup_server_add_handler(self->server_, nullptr, &DemoServer::HandleRequest, self.get(), nullptr);
  GError* listenError = nullptr;
  // Loopback only: the demo must never be reachable from another machine.
  if (!soup_server_listen_local(self->server_, options.port, SOUP_SERVER_LISTEN_IPV4_ONLY,
                                &listenError)) {
    error = std::string("cannot listen on 127.0.0.1: ") + listenError->message;
    g_error_free(listenError);
    return nullptr;
  }
  // Port 0 lets the system choose a free port, so the real number is read back from the listening
  // address. The default game host below needs it.
  GSList* uris = soup_server_get_uris(self->server_);
  self->port_ = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  self->gameHost_ =
      options.gameHost.empty() ? "127.0.0.1:" + std::to_string(self->port_) : options.gameHost;
  return self;
}

DemoServer::~DemoServer() {
  if (server_ != nullptr) {
    // The handler holds a raw pointer to this object, so listening and open connections end here,
    // while log_ and extraDir_ still exist.
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
}

void DemoServer::HandleRequest(SoupServer*, SoupServerMessage* message, const char* path,
                               GHashTable* query, gpointer self) {
  auto* server = static_cast<DemoServer*>(self);
  // Logging comes before routing, so refused and unknown requests are recorded too.
  if (server->log_) {
    const char* rawQuery = g_uri_get_query(soup_server_message_get_uri(message));
    server->log_->Write(soup_server_message_get_method(message), path,
                        rawQuery == nullptr ? std::string_view() : std::string_view(rawQuery),
                        HeaderValue(message, "User-Agent"),
                        HeaderValue(message, "Accept-Language"));
  }
  server->Route(message, path, query);
}

void DemoServer::Route(SoupServerMessage* message, std::string_view path, GHashTable* query) {
  const char* method = soup_server_message_get_method(message);
  // Methods are compared as pointers, which works because libsoup interns method names; comparing
  // with a plain "POST" literal would not be reliable.
  if (path == LOGIN_PATH && method == SOUP_METHOD_POST) {
    HandleLogin(message);
    return;
  }
  // This comes before the path is looked up, so a POST to an unknown path gets 405, not 404.
  if (method != SOUP_METHOD_GET && method != SOUP_METHOD_HEAD) {
    SendMethodNotAllowed(message, path == LOGIN_PATH ? "GET, HEAD, POST" : "GET, HEAD");
    return;
  }

  if (path == LOGIN_PATH) {
    SendPage(message, SOUP_STATUS_OK, LoginPage("", ""));
  } else if (path == GAME_PATH) {
    SendPage(message, SOUP_STATUS_OK, GamePage(QueryValue(query, "account")));
  } else if (path == HOME_PATH) {
    SendPage(message, SOUP_STATUS_OK, HomePage());
  } else if (path == PAYMENT_PATH) {
    SendPage(message, SOUP_STATUS_OK,
             PaymentPage(QueryValue(query, "payway"), QueryValue(query, "name")));
  } else if (path == DOWNLOAD_PAGE_PATH) {
    SendPage(message, SOUP_STATUS_OK, DownloadPage());
  } else if (path == POPUP_PAGE_PATH) {
    SendPage(message, SOUP_STATUS_OK, PopupPage());
  } else if (path == DEAD_LINK_PAGE_PATH) {
    SendPage(message, SOUP_STATUS_OK, DeadLinkPage());
  } else if (path == CLOSE_PAGE_PATH) {
    SendPage(message, SOUP_STATUS_OK, ClosePage());
  } else if (path.starts_with(FILES_PREFIX)) {
    HandleGeneratedFile(message, path.substr(FILES_PREFIX.size()), query);
  } else if (path.starts_with(EXTRA_PREFIX) && extraDir_) {
    // HandleExtraFile uses extraDir_ unchecked, so the condition above must test it; without an
    // extra folder these paths end in the 404 below.
    HandleExtraFile(message, path.substr(EXTRA_PREFIX.size()));
  } else {
    SendNotFound(message);
  }
}

void DemoServer::HandleLogin(SoupServerMessage* message) {
  GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The form decoder needs NUL-terminated text, which the raw bytes do not promise, and an empty
  // body may give a null pointer. The copy settles both.
  const std::string body = data == nullptr ? std::string() : std::string(data, size);
  g_bytes_unref(bytes);

  GHashTable* form = soup_form_decode(body.c_str());
  // The account is copied because the login page still shows it after the form is destroyed; the
  // password is only compared while the form exists.
  const std::string account(QueryValue(form, "account"));
  const bool valid = account == DEMO_ACCOUNT && QueryValue(form, "password") == DEMO_PASSWORD;
  g_hash_table_destroy(form);

  if (!valid) {
    // A failed login is an ordinary 200 page with the error text and the typed account.
    SendPage(message, SOUP_STATUS_OK, LoginPage(account, LOGIN_ERROR));
    return;
  }
  const std::string target = "http://" + gameHost_ + std::string(GAME_PATH) +
                             "?token=" + NewSessionToken() +
                             "&account=" + std::string(DEMO_ACCOUNT);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control",
                               "no-store");
  soup_server_message_set_redirect(message, SOUP_STATUS_FOUND, target.c_str());
}

void DemoServer::HandleGeneratedFile(SoupServerMessage* message, std::string_view name,
                                     GHashTable* query) {
  if (!IsDownloadName(name)) {
    SendNotFound(message);
    return;
  }
  // This size stands when the query has no "size" or an empty one.
  std::uint64_t size = PATCH_SIZE;
  if (const std::string_view text = QueryValue(query, "size"); !text.empty()) {
    // Parsing must consume the whole text: "10k" stops at "k" and is refused, as are "-1" and
    // numbers too big for 64 bits. 2147483648 passes, 2147483649 does not.
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (status != std::errc() || end != text.data() + text.size() || size > MAX_GENERATED_SIZE) {
      SendPage(message, SOUP_STATUS_BAD_REQUEST,
               ErrorPage("400 请求无效", "size 必须是 0 到 2147483648 之间的字节数。"));
      return;
    }
  }

  // Headers and status are set before streaming starts, since they precede the body on the wire.
  // The name check above is what lets `name` go into a header.
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Content-Type", "application/octet-stream");
  soup_message_headers_replace(headers, "Content-Disposition", AttachmentDisposition(name).c_str());
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  StreamPatternBody(message, size);
}

void DemoServer::HandleExtraFile(SoupServerMessage* message, std::string_view relativePath) {
  // Resolve decides what may be served; an empty result gets the same 404 as any unknown page.
  const std::optional<std::filesystem::path> file = extraDir_->Resolve(relativePath);
  if (!file) {
    SendNotFound(message);
    return;
  }
  GError* mapError = nullptr;
  // A mapping lets large files be served without reading them into memory first.
  GMappedFile* mapped = g_mapped_file_new(file->c_str(), FALSE, &mapError);
  if (mapped == nullptr) {
    g_printerr("demo-server: cannot read %s: %s\n", file->c_str(), mapError->message);
    g_error_free(mapError);
    SendNotFound(message);
    return;
  }
  // The bytes hold their own reference to the mapping, so it can be released here and stays mapped
  // until the response is done with it.
  GBytes* bytes = g_mapped_file_get_bytes(mapped);
  g_mapped_file_unref(mapped);

  gboolean uncertain = FALSE;
  // With no data passed, the type is guessed from the file name alone.
  gchar* type = g_content_type_guess(file->c_str(), nullptr, 0, &uncertain);
  gchar* mime = g_content_type_get_mime_type(type);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Content-Type",
                               mime != nullptr ? mime : "application/octet-stream");
  g_free(mime);
  g_free(type);

  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(g_bytes_get_size(bytes)));
  // An empty file skips the append but is still completed, as a response with Content-Length 0.
  if (g_bytes_get_size(bytes) > 0) soup_message_body_append_bytes(body, bytes);
  soup_message_body_complete(body);
  g_bytes_unref(bytes);
}

}  // namespace demo
