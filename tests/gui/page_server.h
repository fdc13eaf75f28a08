#pragma once

// A small HTTP server of the test's own on 127.0.0.1, serving pages the test sets by path from a
// thread of its own, and recording every request's path with its query.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

  // Serves `html` (UTF-8) at `path`; every other path answers 404.
  void SetPage(const std::string& path, const std::string& html);
  // Every request so far, as "path?query" (or "path" without a query), oldest first.
  std::vector<std::string> Requests();

  // What the serving thread shares with the test.
  struct State;

 private:
  std::shared_ptr<State> state_;
  unsigned port_ = 0;
  std::thread thread_;
};

}  // namespace gui
