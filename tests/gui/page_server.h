#pragma once

// A small HTTP server of the test's own on 127.0.0.1, serving pages the test sets by path from a
// thread of its own, and recording every request's path with its query.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gui {

class PageServer {
 public:
  // Starts listening on a free port of 127.0.0.1.
  PageServer();
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  unsigned port() const { return port_; }
  // "127.0.0.1:<port>", the host part of this server's addresses.
  std::string host() const;

  // Serves `html` (UTF-8) at `path`; every other path answers 404, unless SetResponse or
  // SetFallbackPage says otherwise.
  void SetPage(const std::string& path, const std::string& html);
  // Every request so far, as "path?query" (or "path" without a query), oldest first.
  std::vector<std::string> Requests();

  // A response of the test's own making, for SetResponse.
  struct Response {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    // Further header lines, as name and value, sent as they are.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sends the headers and the body and then leaves the response open without ever ending it,
    // as a server that hangs half way does; it ends only when this server goes away.
    bool neverFinish = false;
    // For a response that never finishes: the length its headers announce (0: chunked, with no
    // length at all).
    std::size_t announcedLength = 0;
    // How long the server waits before it answers, as a slow server does.
    std::chrono::milliseconds delay{0};
  };
  // Answers every request for `path` with `response`, in place of a page set there.
  void SetResponse(const std::string& path, const Response& response);
  // Serves `html` at every path that has neither a page nor a response, in place of the 404.
  void SetFallbackPage(const std::string& html);
  // Every request so far as the whole address the server was asked for (scheme, host, port,
  // path and query), oldest first. A request made through this server as a proxy names the host
  // it was meant for.
  std::vector<std::string> RequestedAddresses();

  // What the serving thread shares with the test.
  struct State;

 private:
  std::shared_ptr<State> state_;
  unsigned port_ = 0;
  std::thread thread_;
};

}  // namespace gui
