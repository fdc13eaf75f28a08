#pragma once

// A small HTTP server of the tests' own on 127.0.0.1, on a thread with its own main context. It
// answers the paths it was given, records every request with its headers, and can speak TLS with
// a certificate the test made. Used as a proxy, it sees the absolute addresses that clients send
// to a proxy and records their hosts.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine_gui {

class TestServer {
 public:
  struct Response {
    unsigned status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    // Extra response headers, such as Set-Cookie or Content-Disposition.
    std::vector<std::pair<std::string, std::string>> headers;
  };

  struct Request {
    std::string method;
    // The host and port the request was addressed to ("proxied.invalid" for a proxied request).
    std::string host;
    std::string path;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
  };

  // Starts listening on a free port of 127.0.0.1; with a certificate and key (PEM files), over
  // TLS. Throws when it cannot listen.
  TestServer();
  // Listens on `wantedPort` of 127.0.0.1, as a server that comes up at a known address late.
  explicit TestServer(unsigned wantedPort);
  TestServer(const std::string& certificateFile, const std::string& keyFile);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // "http://127.0.0.1:<port>" (or https) followed by `path`.
  std::string Url(const std::string& path) const;
  // "127.0.0.1:<port>".
  std::string HostPort() const;

  // Answers `path` with `response`. Every other path answers `fallback` when set, else 404.
  void Serve(const std::string& path, Response response);
  void ServeEverything(Response fallback);

  // Every request so far, oldest first.
  std::vector<Request> Requests();
  // The requests for `path`.
  std::vector<Request> RequestsFor(const std::string& path);

  struct State;

 private:
  void Start(const std::string& certificateFile, const std::string& keyFile, unsigned wantedPort);

  std::shared_ptr<State> state;
  unsigned port = 0;
  bool tls = false;
  std::thread thread;
};

}  // namespace engine_gui
