#pragma once

// The demo deployment's web server: the login page, the game page, the home and payment pages,
// and the pages and downloads that exercise the launcher's browser. It listens on 127.0.0.1
// only and runs on the thread-default GLib main context.

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>

#include "demo/server/extra_dir.h"
#include "demo/server/request_log.h"
#include "demo/server/server_options.h"

namespace demo {

class DemoServer {
 public:
  // Opens the log and the extra folder that `options` name and starts listening. Returns nothing
  // and describes the problem in `error` when any of these fails.
  static std::unique_ptr<DemoServer> Start(const ServerOptions& options, std::string& error);

  // Stops listening and drops every open connection.
  ~DemoServer();

  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // Returns the port the server listens on.
  unsigned Port() const { return port_; }

 private:
  // Starts empty; Start fills in the server, the log and the extra folder.
  DemoServer() = default;

  // The libsoup handler of every path: logs the request, then routes it. `self` is the server.
  static void HandleRequest(SoupServer* server, SoupServerMessage* message, const char* path,
                            GHashTable* query, gpointer self);

  // Answers one request. libsoup hands over `path` already percent-decoded and with its dot
  // segments removed; `query` holds the decoded query parameters or is null.
  void Route(SoupServerMessage* message, std::string_view path, GHashTable* query);

  // Checks the posted account and password and answers with the form again or the redirect.
  void HandleLogin(SoupServerMessage* message);

  // Answers "/demo/files/<name>?size=N" with a generated attachment.
  void HandleGeneratedFile(SoupServerMessage* message, std::string_view name, GHashTable* query);

  // Answers "/extra/<path>" with a file of the extra folder.
  void HandleExtraFile(SoupServerMessage* message, std::string_view relativePath);

  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
  std::string gameHost_;
  std::optional<ExtraDir> extraDir_;
  std::unique_ptr<RequestLog> log_;
};

}  // namespace demo
