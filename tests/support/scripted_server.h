#pragma once

// The tests' own HTTP server on 127.0.0.1, over TLS when a test gives it a certificate. It speaks
// just enough HTTP/1.1 to answer each request as the test scripted it, one connection per
// request: a page set by path, a sequence of answers for one path (for a download the first
// request is WebKit's own and the second the binding's repeat), or one answer for every path
// left over. An answer can wait, hold the rest of its body until the test releases it, never come
// at all, or end its connection in the middle of the body. It records every request with its
// headers; used as a proxy, it sees the absolute addresses that clients send to a proxy and
// records the hosts they were meant for.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// GnuTLS's credentials, which only the server's own source needs to see whole.
struct gnutls_certificate_credentials_st;

namespace test_support {

class ScriptedServer {
 public:
  struct Answer {
    int status = 200;
    // The Content-Type header; none when empty, and a Content-Type among `headers` instead.
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    // Header lines besides Content-Length and Connection, sent as they are.
    std::vector<std::pair<std::string, std::string>> headers;
    // Never answers: the request is read and the connection stays open until the server ends.
    bool never = false;
    // How long the server waits before answering.
    std::chrono::milliseconds delay{0};
    // The Content-Length sent; the body's own size when not set. Ignored when chunked.
    std::optional<std::size_t> announcedLength{};
    // Sends the body in chunks with no length announced, as a server that streams does.
    bool chunked = false;
    // The body from this offset on waits until Release(); the connection then stays open
    // until the server ends if it is never released. The whole body goes at once when not set.
    std::optional<std::size_t> holdAt{};
    // Ends the connection after this many bytes of the body, as a dropped connection does, with
    // the whole body's length announced (or announcedLength). A chunked body is then cut inside
    // a chunk that announces the whole rest of the body, or, at the body's full size, after its
    // last chunk of data without the closing chunk. holdAt is ignored.
    std::optional<std::size_t> cutAt{};
  };

  struct Request {
    std::string method;
    // The host and port the request was meant for: those of the absolute address for a proxied
    // request ("proxied.invalid:80"), else those of its Host header.
    std::string host;
    // The path as it was sent, still percent-encoded, without the query.
    std::string path;
    // The path and the query ("/page?id=7"), or the path alone without a query.
    std::string target;
    // The whole address asked for: scheme, host, port, path and query.
    std::string address;
    // Header names in lower case; a header sent more than once holds its values joined by ", ".
    std::map<std::string, std::string> headers;
  };

  // Starts listening on a free port of 127.0.0.1. Throws when it cannot.
  ScriptedServer();
  // Listens on `wantedPort` of 127.0.0.1, as a server that comes up at a known address late.
  explicit ScriptedServer(unsigned wantedPort);
  // Listens on a free port and speaks TLS with the certificate and key of these PEM files.
  ScriptedServer(const std::string& certificateFile, const std::string& keyFile);
  // Ends every connection, held or not, and waits for the server's threads.
  ~ScriptedServer();

  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  unsigned Port() const { return port; }
  // "127.0.0.1:<port>", the host part of this server's addresses.
  std::string HostPort() const;
  // "http://127.0.0.1:<port>" (https with TLS) followed by `path`.
  std::string Url(const std::string& path) const;

  // The n-th request for `path` (any query) gets the n-th answer, and any later one the last.
  // A path with no answers answers what ServeEverything set, else 404.
  void Script(const std::string& path, std::vector<Answer> answers);
  // Answers every request for `path` with `answer`.
  void Serve(const std::string& path, Answer answer);
  // Answers every request for `path` with Page(html).
  void SetPage(const std::string& path, const std::string& html);
  // A page of `html` (UTF-8).
  static Answer Page(const std::string& html);
  // Answers every path that has no answers of its own with `answer`, in place of the 404.
  void ServeEverything(Answer answer);

  // Sends the held rest of every answer, now and from now on.
  void Release();

  // Every request so far, oldest first.
  std::vector<Request> Requests();
  // The requests for `path` so far (with any query), oldest first.
  std::vector<Request> RequestsFor(const std::string& path);
  // The target of every request so far ("/page?id=7"), oldest first.
  std::vector<std::string> RequestTargets();
  // The whole address of every request so far, oldest first.
  std::vector<std::string> RequestedAddresses();

 private:
  // One accepted connection, plain or over TLS.
  struct Connection;

  void Listen(unsigned wantedPort);
  void AcceptLoop();
  void ServeConnection(int client);
  std::optional<Request> ReadRequest(Connection& connection);
  void Respond(Connection& connection, const Request& request, const Answer& answer);
  // Reads what there is into `received`; false when the peer went away or the server ends.
  bool ReadSome(Connection& connection, std::string& received);
  // Writes all of `data`; false when the peer went away or the server ends first, so a peer
  // that stopped reading never keeps the server from ending. A closed peer raises no SIGPIPE.
  bool Send(Connection& connection, const std::string& data);
  // Waits until the socket can be read (or written); false when the server ends first.
  bool WaitForSocket(int socket, short events);
  // Waits up to `duration` for `condition` (checked under the lock) or the end of the server;
  // false when the server is ending.
  template <typename Condition>
  bool WaitFor(std::chrono::milliseconds duration, Condition condition) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, duration, [&] { return stopping || condition(); });
    return !stopping;
  }
  bool Stopping();

  int listener = -1;
  unsigned port = 0;
  // Set for a TLS server.
  gnutls_certificate_credentials_st* credentials = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  bool released = false;
  std::map<std::string, std::vector<Answer>> scripts;
  std::optional<Answer> fallback;
  std::vector<Request> requests;
  std::thread acceptor;
  // A connection's thread, and whether it has finished and can be joined.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Only the acceptor adds to these and joins the finished ones, so a long test does not keep a
  // thread for every request it made; the destructor joins the rest after the acceptor.
  std::vector<Worker> connections;
};

// A port of 127.0.0.1 where nothing listens: one the system just handed out and took back, so a
// connection to it is refused (the engine will not even try well-known ports such as 9), and a
// ScriptedServer can come up on it later. 0 when there is none.
unsigned RefusingPort();

// Writes a self-signed certificate for 127.0.0.1 (its name and its address) and its key into
// `folder`, as certificate.pem and key.pem, with the openssl command; false when it could not.
bool MakeSelfSignedCertificate(const std::string& folder);

}  // namespace test_support
