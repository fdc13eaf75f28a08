/*
 * Runs a small HTTP server on the loopback interface and logs the path and arrival time of each
 * request it can parse, so that a benchmark can time what a client fetches. One thread accepts
 * connections and hands each to a detached thread running Serve, which logs the request, wakes
 * waiters and then answers. These threads and the public methods meet in one State, guarded by its
 * mutex and signalled through its condition variable. A caller takes Mark before triggering a
 * client, then passes it to WaitForRequest or Count so that earlier requests are ignored.
 */
#include "bench/driver/bench_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/driver/clock.h"

namespace bench {

// Held through a shared_ptr because detached Serve threads may still use it after the BenchServer
// is destroyed.
struct BenchServer::State {
  std::mutex mutex;
  // Shared by threads waiting for a new request and threads waiting for release or stop, so signal
  // it with notify_all; notify_one could wake the wrong kind.
  std::condition_variable changed;
  LoginVariant variant = LoginVariant::Plain;
  bool waitsReleased = false;
  bool stopping = false;
  struct Request {
    std::string path;
    std::int64_t arrivedNs;
  };
  // Only ever appended to, which keeps the indexes returned by Mark valid.
  std::vector<Request> requests;
};

namespace {

bool SendAll(int socket, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole process.
    const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

void SendPage(int socket, const std::string& status, const std::string& body) {
  const std::string head = "HTTP/1.1 " + status +
                           "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: "
                           "no-store\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  SendAll(socket, head.data(), head.size()) && SendAll(socket, body.data(), body.size());
}

void SendDownload(int socket) {
  const std::string head = std::string(
                               "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Disposition: attachment; filename=\"") +
                           DOWNLOAD_NAME + "\"\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(DOWNLOAD_SIZE) + "\r\n\r\n";
  if (!SendAll(socket, head.data(), head.size())) return;
  // The blocks differ only in their leading index, so the body is computed once.
  std::vector<unsigned char> block(DOWNLOAD_BLOCK);
  FillDownloadBlock(0, block.data());
  // Only whole blocks are sent, so DOWNLOAD_SIZE must be a multiple of DOWNLOAD_BLOCK to match the
  // announced Content-Length.
  for (std::uint64_t index = 0; index < DOWNLOAD_SIZE / DOWNLOAD_BLOCK; ++index) {
    std::memcpy(block.data(), &index, sizeof index);
    if (!SendAll(socket, block.data(), block.size())) return;
  }
}

// Reads the request head and returns its path without the query, or nothing when the client
// went away first.
std::optional<std::string> ReadRequestPath(int socket) {
  std::string head;
  char buffer[4096];
  // Searching the accumulated text finds the blank line even when it is split across two reads.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
    if (count < 0 && errno == EINTR) continue;
    // The size is tested before appending, so the head can grow to at most 65536 + 4096 = 69632
    // bytes.
    if (count <= 0 || head.size() > 65536) return std::nullopt;
    head.append(buffer, static_cast<std::size_t>(count));
  }
  const std::size_t start = head.find(' ');
  if (start == std::string::npos) return std::nullopt;
  // For "GET /a?x=1 HTTP/1.1", start is 3 and end is 6, so the two characters "/a" are returned.
  const std::size_t end = head.find_first_of(" ?", start + 1);
  if (end == std::string::npos) return std::nullopt;
  return head.substr(start + 1, end - start - 1);
}

void Serve(std::shared_ptr<BenchServer::State> state, int socket) {
  const int on = 1;
  // Head and body go out in separate sends, and Nagle's algorithm could delay the second.
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const std::optional<std::string> path = ReadRequestPath(socket);
  if (path) {
    // Taken before locking, so contention on the mutex does not inflate the arrival time.
    const std::int64_t arrived = NowNs();
    LoginVariant variant;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->requests.push_back({*path, arrived});
      // Copied under the lock: a later SetLoginVariant does not change the answer to this request.
      variant = state->variant;
    }
    // Signalled before answering, so WaitForRequest can return while the response is still held
    // back.
    state->changed.notify_all();
    if (*path == LOGIN_PATH) {
      if (variant == LoginVariant::Held) {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&] { return state->waitsReleased || state->stopping; });
      }
      SendPage(socket, "200 OK", LoginPage(variant));
    } else if (*path == GAME_PATH) {
      SendPage(socket, "200 OK", GamePage());
    } else if (*path == DOWNLOAD_PATH) {
      SendDownload(socket);
    } else if (*path == WAIT_PATH) {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->changed.wait(lock, [&] { return state->waitsReleased || state->stopping; });
      // Sending can block on a slow client, so the mutex must be free by then.
      lock.unlock();
      SendPage(socket, "200 OK", "go");
    } else {
      SendPage(socket, "404 Not Found", "not here");
    }
  }
  close(socket);
}

}  // namespace

void FillDownloadBlock(std::uint64_t index, unsigned char* block) {
  for (std::size_t i = 0; i < DOWNLOAD_BLOCK; ++i) {
    // The pattern starts 17, 148, 28 (279 % 251), but the index then overwrites the leading eight
    // bytes in host byte order.
    block[i] = static_cast<unsigned char>((i * 131 + 17) % 251);
  }
  std::memcpy(block, &index, sizeof index);
}

BenchServer::BenchServer() : state_(std::make_shared<State>()) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at zero, so bind picks a free one and getsockname reads it back for port_.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("velk-bench: the benchmark server cannot listen");
    std::exit(1);
  }
  port_ = ntohs(address.sin_port);
  // Captures copies rather than this, so the loop never touches the BenchServer object.
  thread_ = std::thread([state = state_, listener = listener_] {
    for (;;) {
      pollfd ready{listener, POLLIN, 0};
      // The 200 ms timeout lets an idle loop wake up and check stopping.
      if (poll(&ready, 1, 200) <= 0) {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->stopping) return;
        continue;
      }
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::thread(Serve, state, client).detach();
    }
  });
}

BenchServer::~BenchServer() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  // Frees the Serve threads blocked on a held login page or the wait path.
  state_->changed.notify_all();
  // Joined before closing, so the accept loop never polls a closed or reused descriptor.
  thread_.join();
  close(listener_);
}

std::string BenchServer::host() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string BenchServer::Url(const std::string& path) const {
  return "http://" + host() + path;
}

void BenchServer::SetLoginVariant(LoginVariant variant) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->variant = variant;
}

std::size_t BenchServer::Mark() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests.size();
}

std::optional<std::int64_t> BenchServer::WaitForRequest(const std::string& path, std::size_t mark,
                                                        int timeoutMs) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  std::optional<std::int64_t> arrived;
  // The predicate runs before the first sleep, so a request logged between Mark and this call is
  // found at once. The earliest match wins, and a timeout leaves the result empty.
  state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (std::size_t i = mark; i < state_->requests.size(); ++i) {
      if (state_->requests[i].path == path) {
        arrived = state_->requests[i].arrivedNs;
        return true;
      }
    }
    return false;
  });
  return arrived;
}

std::size_t BenchServer::Count(const std::string& path, std::size_t mark) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::size_t count = 0;
  for (std::size_t i = mark; i < state_->requests.size(); ++i) {
    count += state_->requests[i].path == path ? 1 : 0;
  }
  return count;
}

void BenchServer::ReleaseWaits() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Stays set until HoldWaits, so requests arriving in between do not block either.
    state_->waitsReleased = true;
  }
  state_->changed.notify_all();
}

void BenchServer::HoldWaits() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // No notification is needed, since clearing the flag cannot satisfy a waiter.
  state_->waitsReleased = false;
}

}  // namespace bench
