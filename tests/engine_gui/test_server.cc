/*
 * Runs a libsoup server on a thread of its own and answers from a table that the tests fill. The
 * constructors go through Start, which blocks until the thread has reported its port. From then on
 * Handle records and answers requests on the server thread, while Serve, ServeEverything and
 * Requests work on the same State from the caller's thread under its mutex. The destructor ends
 * the loop and joins the thread.
 */
#include "tests/engine_gui/test_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <future>
#include <optional>
#include <stdexcept>

namespace engine_gui {

// The mutex guards the responses, the fallback and the request list. The server thread writes
// context and loop before it fulfils the port promise, so the constructing thread can read them
// later without the lock.
struct TestServer::State {
  std::mutex mutex;
  std::map<std::string, Response> responses;
  std::optional<Response> fallback;
  std::vector<Request> requests;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
};

namespace {

// Called by libsoup on the server thread. The data pointer is the plain State pointer given at
// registration; it stays valid because the thread's lambda holds a shared reference to the State.
void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* state = static_cast<TestServer::State*>(data);
  TestServer::Request request;
  request.method = soup_server_message_get_method(message);
  request.path = path;
  GUri* uri = soup_server_message_get_uri(message);
  request.host = g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "";
  // GUri reports -1 when the address carries no port, and then the host stands alone.
  if (g_uri_get_port(uri) > 0) request.host += ":" + std::to_string(g_uri_get_port(uri));
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(message),
      [](const char* name, const char* value, gpointer headers) {
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        auto& map = *static_cast<std::map<std::string, std::string>*>(headers);
        // A repeated header is joined into one value: "a" and then "b" become "a, b". Since C++17
        // the right side is evaluated first, so count does not see the empty entry that map[key]
        // on the left would insert.
        map[key] = map.count(key) ? map[key] + ", " + value : value;
      },
      &request.headers);

  std::optional<TestServer::Response> response;
  {
    // The response is copied out under the lock, so a test may replace it while the reply is being
    // built from the copy.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->requests.push_back(request);
    auto it = state->responses.find(path);
    if (it != state->responses.end()) {
      response = it->second;
    } else {
      response = state->fallback;
    }
  }
  if (!response) {
    response = TestServer::Response{404, "text/html", "<html><title>not found</title></html>", {}};
  }
  soup_server_message_set_status(message, response->status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : response->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // libsoup has to copy the body, because the response is a local that is gone before the loop
  // sends the reply.
  soup_server_message_set_response(message, response->contentType.c_str(), SOUP_MEMORY_COPY,
                                   response->body.data(), response->body.size());
}

}  // namespace

TestServer::TestServer() : state(std::make_shared<State>()) {
  Start("", "", 0);
}

TestServer::TestServer(unsigned wantedPort) : state(std::make_shared<State>()) {
  Start("", "", wantedPort);
}

TestServer::TestServer(const std::string& certificateFile, const std::string& keyFile)
    : state(std::make_shared<State>()), tls(true) {
  Start(certificateFile, keyFile, 0);
}

void TestServer::Start(const std::string& certificateFile, const std::string& keyFile,
                       unsigned wantedPort) {
  std::promise<unsigned> listening;
  auto ready = listening.get_future();
  thread = std::thread([state = state, &listening, certificateFile, keyFile, wantedPort] {
    state->context = g_main_context_new();
    // Sources created below attach to this thread's context. Without this they would land in the
    // default context, which the tests pump on GTK's thread.
    g_main_context_push_thread_default(state->context);
    GTlsCertificate* certificate = nullptr;
    if (!certificateFile.empty()) {
      certificate =
          g_tls_certificate_new_from_files(certificateFile.c_str(), keyFile.c_str(), nullptr);
    }
    SoupServer* server = certificate != nullptr
                             ? soup_server_new("tls-certificate", certificate, nullptr)
                             : soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, Handle, state.get(), nullptr);
    const auto options = static_cast<SoupServerListenOptions>(
        SOUP_SERVER_LISTEN_IPV4_ONLY | (certificate != nullptr ? SOUP_SERVER_LISTEN_HTTPS : 0));
    unsigned port = 0;
    // When a certificate was asked for but could not be loaded, the port stays 0, so the server
    // fails instead of quietly speaking plain HTTP.
    if ((certificateFile.empty() || certificate != nullptr) &&
        soup_server_listen_local(server, wantedPort, options, nullptr)) {
      // With a wanted port of 0 the system picks a free one, so the real number is read back from
      // the listening address.
      GSList* uris = soup_server_get_uris(server);
      port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    // The loop must exist before the port is published, since the destructor may quit it as soon
    // as the constructor has returned.
    state->loop = g_main_loop_new(state->context, FALSE);
    listening.set_value(port);
    // After a failure the loop is skipped and the cleanup below runs at once, which lets the join
    // in Start finish.
    if (port != 0) g_main_loop_run(state->loop);
    g_object_unref(server);
    g_clear_object(&certificate);
    g_main_loop_unref(state->loop);
    g_main_context_pop_thread_default(state->context);
    g_main_context_unref(state->context);
  });
  port = ready.get();
  if (port == 0) {
    // The destructor does not run when a constructor throws, and destroying a std::thread that is
    // still joinable would terminate the program.
    thread.join();
    throw std::runtime_error("the test server could not listen");
  }
}

TestServer::~TestServer() {
  // The quit is queued on the server's context and runs inside its loop. Called directly, it could
  // come before g_main_loop_run and be lost, leaving the join waiting forever.
  g_main_context_invoke(
      state->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state->loop);
  thread.join();
}

std::string TestServer::Url(const std::string& path) const {
  return std::string(tls ? "https://" : "http://") + HostPort() + path;
}

std::string TestServer::HostPort() const {
  return "127.0.0.1:" + std::to_string(port);
}

void TestServer::Serve(const std::string& path, Response response) {
  std::lock_guard<std::mutex> lock(state->mutex);
  state->responses[path] = std::move(response);
}

void TestServer::ServeEverything(Response fallback) {
  std::lock_guard<std::mutex> lock(state->mutex);
  state->fallback = std::move(fallback);
}

std::vector<TestServer::Request> TestServer::Requests() {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->requests;
}

std::vector<TestServer::Request> TestServer::RequestsFor(const std::string& path) {
  std::vector<Request> found;
  // Filters a copy of the list, so the lock is not held during the comparison.
  for (const Request& request : Requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

}  // namespace engine_gui
