#pragma once

// A server of the tests' own on 127.0.0.1 that speaks just enough HTTP/1.1 to answer each request
// for an address as the test scripted it, one answer per request in order: for a download the
// first request is WebKit's own and the second the binding's repeat. An answer can wait, hold
// the rest of its body until the test releases it, never come at all, or end its connection in
// the middle of the body, which the libsoup servers of the other tests cannot do. Header-only,
// so every GUI test executable can use it without linking anything more.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

class ScriptedServer {
 public:
  struct Answer {
    // Never answers: the request is read and the connection stays open until the server ends.
    bool never = false;
    // How long the server waits before answering.
    std::chrono::milliseconds delay{0};
    int status = 200;
    // Header lines besides Content-Length and Connection.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The Content-Length sent; the body's own size when not set.
    std::optional<std::size_t> announcedLength;
    // The body from this offset on waits until Release(); the connection then stays open
    // until the server ends if it is never released. The whole body goes at once when not set.
    std::optional<std::size_t> holdAt;
  };

  struct Request {
    std::string method;
    std::string path;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
  };

  // Starts listening on a free port of 127.0.0.1. Throws when it cannot.
  ScriptedServer() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      if (listener >= 0) close(listener);
      throw std::runtime_error("the scripted server could not listen");
    }
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { AcceptLoop(); });
  }

  // Ends every connection, held or not, and waits for the server's threads.
  ~ScriptedServer() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    acceptor.join();
    for (std::thread& connection : connections) connection.join();
    close(listener);
  }

  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  // The n-th request for `path` gets the n-th answer, and any later one the last; every other
  // path answers 404.
  void Script(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex);
    scripts[path] = std::move(answers);
  }

  // Sends the held rest of every answer, now and from now on.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      released = true;
    }
    changed.notify_all();
  }

  // The requests for `path` so far, oldest first.
  std::vector<Request> RequestsFor(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Request> found;
    for (const Request& request : requests) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

 private:
  void AcceptLoop() {
    for (;;) {
      pollfd waiting{listener, POLLIN, 0};
      if (poll(&waiting, 1, 50) > 0) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) connections.emplace_back([this, client] { Serve(client); });
      }
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) return;
    }
  }

  void Serve(int client) {
    std::optional<Request> request = ReadRequest(client);
    if (request) {
      Answer answer;
      {
        std::lock_guard<std::mutex> lock(mutex);
        std::size_t earlier = 0;
        for (const Request& seen : requests) earlier += seen.path == request->path ? 1 : 0;
        requests.push_back(*request);
        auto script = scripts.find(request->path);
        if (script == scripts.end() || script->second.empty()) {
          answer.status = 404;
          answer.body = "not found";
        } else {
          answer = script->second[std::min(earlier, script->second.size() - 1)];
        }
      }
      Respond(client, answer);
    }
    close(client);
  }

  // Reads the request line and headers; none when the peer went away or the server ends.
  std::optional<Request> ReadRequest(int client) {
    std::string received;
    while (received.find("\r\n\r\n") == std::string::npos) {
      pollfd waiting{client, POLLIN, 0};
      if (poll(&waiting, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t count = recv(client, buffer, sizeof(buffer), 0);
        if (count <= 0) return std::nullopt;
        received.append(buffer, static_cast<std::size_t>(count));
      } else if (Stopping()) {
        return std::nullopt;
      }
    }
    Request request;
    const std::size_t lineEnd = received.find("\r\n");
    const std::string line = received.substr(0, lineEnd);
    const std::size_t space = line.find(' ');
    request.method = line.substr(0, space);
    request.path = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    for (std::size_t at = lineEnd + 2; at < received.find("\r\n\r\n");) {
      const std::size_t end = received.find("\r\n", at);
      const std::string header = received.substr(at, end - at);
      const std::size_t colon = header.find(':');
      if (colon != std::string::npos) {
        std::string name = header.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        request.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
      }
      at = end + 2;
    }
    // A request body (a form's POST) is read to its end: closing a socket with unread bytes
    // would reset the connection under the answer.
    const auto length = request.headers.find("content-length");
    const std::size_t bodyStart = received.find("\r\n\r\n") + 4;
    const std::size_t wanted = length == request.headers.end() ? 0 : std::stoul(length->second);
    while (received.size() - bodyStart < wanted) {
      pollfd waiting{client, POLLIN, 0};
      if (poll(&waiting, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t count = recv(client, buffer, sizeof(buffer), 0);
        if (count <= 0) return std::nullopt;
        received.append(buffer, static_cast<std::size_t>(count));
      } else if (Stopping()) {
        return std::nullopt;
      }
    }
    return request;
  }

  void Respond(int client, const Answer& answer) {
    if (answer.never || !WaitFor(answer.delay, [] { return false; })) {
      WaitFor(std::chrono::hours(1), [] { return false; });
      return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) +
                       " Scripted\r\nContent-Length: " +
                       std::to_string(answer.announcedLength.value_or(answer.body.size())) +
                       "\r\nConnection: close\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    const std::size_t held =
        std::min(answer.holdAt.value_or(answer.body.size()), answer.body.size());
    if (!Send(client, head) || !Send(client, answer.body.substr(0, held))) return;
    if (!answer.holdAt) return;
    if (!WaitFor(std::chrono::hours(1), [this] { return released; })) return;
    Send(client, answer.body.substr(held));
    // A body shorter than announced ends here, in the middle, as a dropped connection does.
  }

  // Waits up to `duration` for `condition` (checked under the lock) or the end of the server;
  // false when the server is ending.
  template <typename Condition>
  bool WaitFor(std::chrono::milliseconds duration, Condition condition) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, duration, [&] { return stopping || condition(); });
    return !stopping;
  }

  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
  }

  // Writes all of `data`; false when the peer went away or the server ends first, so a peer
  // that stopped reading never keeps the server from ending. A closed peer raises no SIGPIPE.
  bool Send(int client, const std::string& data) {
    for (std::size_t sent = 0; sent < data.size();) {
      pollfd waiting{client, POLLOUT, 0};
      if (poll(&waiting, 1, 50) <= 0) {
        if (Stopping()) return false;
        continue;
      }
      const ssize_t count =
          send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (count <= 0) return false;
      sent += static_cast<std::size_t>(count);
    }
    return true;
  }

  int listener = -1;
  unsigned port = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  bool released = false;
  std::map<std::string, std::vector<Answer>> scripts;
  std::vector<Request> requests;
  std::thread acceptor;
  // Only the acceptor adds to these, and the destructor joins them after the acceptor.
  std::vector<std::thread> connections;
};

}  // namespace test_support
