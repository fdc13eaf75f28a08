/*
 * Serves HTTP on a loopback port from its own thread, with answers a test can change while it
 * runs. The constructor starts the thread, which creates the main context, server and loop and
 * passes the port back through a promise. Serve then records each request and picks an answer
 * under the mutex, but sends it after releasing the lock; delayed answers wait on a timer in the
 * same context. The destructor stops the loop and joins the thread.
 */
#include "tests/gui/page_server.h"

#include <libsoup/soup.h>

#include <future>
#include <optional>
#include <stdexcept>

namespace gui {

// The mutex guards the tables and the lists. The context and loop are set by the serving thread
// before it delivers the port, so the destructor reads them without the lock.
struct PageServer::State {
  std::mutex mutex;
  std::map<std::string, std::string> pages;
  std::vector<std::string> requests;
  std::map<std::string, PageServer::Response> responses;
  // Optional, so that no fallback at all differs from any page set as one.
  std::optional<std::string> fallback;
  std::vector<std::string> addresses;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
};

namespace {

// Sends a response of the test's own; one that never finishes keeps its connection open with
// the body sent so far.
void Answer(SoupServerMessage* message, const PageServer::Response& response) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // Appending keeps repeated names, so two entries of one name become two header lines.
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
  if (!response.neverFinish) {
    // The body is copied because the caller's response may be gone before libsoup has written it.
    soup_server_message_set_response(message, response.contentType.c_str(), SOUP_MEMORY_COPY,
                                     response.body.data(), response.body.size());
    return;
  }
  soup_message_headers_set_content_type(headers, response.contentType.c_str(), nullptr);
  // With an announced length of 1000 and a body of 10 bytes, the client waits for 990 more; when
  // chunked, it waits for a final chunk.
  if (response.announcedLength > 0) {
    soup_message_headers_set_content_length(headers,
                                            static_cast<goffset>(response.announcedLength));
  } else {
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  }
  // The body is never completed, so the server writes what there is and then waits for more.
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (!response.body.empty()) {
    soup_message_body_append(body, SOUP_MEMORY_COPY, response.body.data(), response.body.size());
  }
}

// A response held back for its delay, with the message it answers.
struct HeldResponse {
  SoupServerMessage* message;
  PageServer::Response response;
};

// Answers after the response's delay, from the serving thread's main context; the message is
// paused until then.
void AnswerLater(SoupServerMessage* message, const PageServer::Response& response) {
  // Without the pause libsoup would send the reply as soon as the handler returns.
  soup_server_message_pause(message);
  // Holds a reference to the message and a copy of the response, so a later SetResponse does not
  // change an answer already waiting.
  auto* held = new HeldResponse{SOUP_SERVER_MESSAGE(g_object_ref(message)), response};
  GSource* timer = g_timeout_source_new(static_cast<guint>(response.delay.count()));
  g_source_set_callback(
      timer,
      [](gpointer data) -> gboolean {
        auto* held = static_cast<HeldResponse*>(data);
        Answer(held->message, held->response);
        soup_server_message_unpause(held->message);
        return G_SOURCE_REMOVE;
      },
      held,
      [](gpointer data) {
        auto* held = static_cast<HeldResponse*>(data);
        g_object_unref(held->message);
        delete held;
      });
  // g_timeout_add would use the global default context, which this thread does not run. The
  // context keeps its own reference to the timer.
  g_source_attach(timer, g_main_context_get_thread_default());
  g_source_unref(timer);
}

void Serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* state = static_cast<PageServer::State*>(data);
  GUri* uri = soup_server_message_get_uri(message);
  const char* query = g_uri_get_query(uri);
  std::string page;
  bool found = false;
  std::optional<PageServer::Response> response;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    // Recorded before any answer goes out, so a client that has its reply finds its request
    // listed. Both lists grow under one lock and share their indexes.
    state->requests.push_back(std::string(path) +
                              (query != nullptr ? std::string("?") + query : ""));
    gchar* address = g_uri_to_string(uri);
    state->addresses.push_back(address);
    g_free(address);
    auto it = state->pages.find(path);
    auto made = state->responses.find(path);
    // A response wins over a page, and a page over the fallback. The lookup ignores the query, so
    // "/a?x=1" gets what is set for "/a".
    if (made != state->responses.end()) {
      response = made->second;
    } else if (it != state->pages.end()) {
      page = it->second;
      found = true;
    } else if (state->fallback) {
      page = *state->fallback;
      found = true;
    }
  }
  if (response) {
    if (response->delay.count() > 0) {
      AnswerLater(message, *response);
    } else {
      Answer(message, *response);
    }
    return;
  }
  if (!found) page = "<html><body>not found</body></html>";
  soup_server_message_set_status(message, found ? 200 : 404, nullptr);
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                   page.data(), page.size());
}

}  // namespace

PageServer::PageServer() : state_(std::make_shared<State>()) {
  std::promise<unsigned> listening;
  auto ready = listening.get_future();
  thread_ = std::thread([state = state_, &listening] {
    state->context = g_main_context_new();
    // The server attaches its sockets to the thread's default context, so this must precede
    // listening.
    g_main_context_push_thread_default(state->context);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, Serve, state.get(), nullptr);
    GError* error = nullptr;
    unsigned port = 0;
    // Port 0 lets the system pick a free port, which is read back from the server's address. IPv4
    // only matches the address host() gives.
    if (soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(server);
      port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    } else {
      g_clear_error(&error);
    }
    state->loop = g_main_loop_new(state->context, FALSE);
    listening.set_value(port);
    // If listening failed the loop is skipped and the thread goes straight to its cleanup, so the
    // constructor can join it.
    if (port != 0) g_main_loop_run(state->loop);
    g_object_unref(server);
    g_main_loop_unref(state->loop);
    g_main_context_pop_thread_default(state->context);
    g_main_context_unref(state->context);
  });
  port_ = ready.get();
  if (port_ == 0) {
    // The destructor does not run when a constructor throws, and destroying a joinable std::thread
    // ends the program, so the join comes first.
    thread_.join();
    throw std::runtime_error("the page server could not listen");
  }
}

PageServer::~PageServer() {
  // The serving thread owns the context, so the quit is queued there and is not lost even if the
  // loop has yet to start.
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  thread_.join();
}

std::string PageServer::host() const {
  return "127.0.0.1:" + std::to_string(port_);
}

void PageServer::SetPage(const std::string& path, const std::string& html) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->pages[path] = html;
}

std::vector<std::string> PageServer::Requests() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

// Nothing removes a response, so a later SetPage for the same path has no visible effect.
void PageServer::SetResponse(const std::string& path, const Response& response) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->responses[path] = response;
}

void PageServer::SetFallbackPage(const std::string& html) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->fallback = html;
}

std::vector<std::string> PageServer::RequestedAddresses() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->addresses;
}

}  // namespace gui
