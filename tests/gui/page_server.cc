#include "tests/gui/page_server.h"

#include <libsoup/soup.h>

#include <future>
#include <stdexcept>

namespace gui {

struct PageServer::State {
  std::mutex mutex;
  std::map<std::string, std::string> pages;
  std::vector<std::string> requests;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
};

namespace {

void Serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
           gpointer data) {
  auto* state = static_cast<PageServer::State*>(data);
  GUri* uri = soup_server_message_get_uri(message);
  const char* query = g_uri_get_query(uri);
  std::string page;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->requests.push_back(std::string(path) + (query != nullptr ? std::string("?") + query : ""));
    auto it = state->pages.find(path);
    if (it != state->pages.end()) {
      page = it->second;
      found = true;
    }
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
    g_main_context_push_thread_default(state->context);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, Serve, state.get(), nullptr);
    GError* error = nullptr;
    unsigned port = 0;
    if (soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(server);
      port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    } else {
      g_clear_error(&error);
    }
    state->loop = g_main_loop_new(state->context, FALSE);
    listening.set_value(port);
    if (port != 0) g_main_loop_run(state->loop);
    g_object_unref(server);
    g_main_loop_unref(state->loop);
    g_main_context_pop_thread_default(state->context);
    g_main_context_unref(state->context);
  });
  port_ = ready.get();
  if (port_ == 0) {
    thread_.join();
    throw std::runtime_error("the page server could not listen");
  }
}

PageServer::~PageServer() {
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  thread_.join();
}

std::string PageServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

void PageServer::SetPage(const std::string& path, const std::string& html) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->pages[path] = html;
}

std::vector<std::string> PageServer::Requests() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

}  // namespace gui
