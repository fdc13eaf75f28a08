/*
 * Runs a small HTTP/1.1 server on its own threads and answers each request from what the test
 * scripted. An acceptor thread gives every accepted connection a worker, which does the TLS
 * handshake if there is one, reads one request, records it, picks its answer and sends it. The
 * scripts, the recorded requests and the stop and release flags are shared under one mutex, and a
 * condition variable wakes workers that wait on those flags. Waits on a socket time out every 50
 * ms to look at the stop flag, which lets the destructor join every thread.
 */
#include "tests/support/scripted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace test_support {

// Owns nothing by itself: ServeConnection keeps it on its stack, and ends the session and closes
// the socket before it returns.
struct ScriptedServer::Connection {
  int socket = -1;
  // Set for a connection over TLS.
  gnutls_session_t tls = nullptr;
};

namespace {

// The most plain data one TLS record carries, so Send offers GnuTLS no more than this at a time.
constexpr std::size_t TLS_RECORD = 16384;

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "host:port" with the scheme's default port added when the authority names none.
std::string WithPort(const std::string& authority, bool tls) {
  // A colon is taken to mean that the port is there: over TLS "a.test" becomes "a.test:443", while
  // "a.test:8080" stays as it is.
  if (authority.empty() || authority.find(':') != std::string::npos) return authority;
  return authority + (tls ? ":443" : ":80");
}

}  // namespace

ScriptedServer::ScriptedServer() {
  // Port 0 lets the system pick a free one, which Listen reads back.
  Listen(0);
}

ScriptedServer::ScriptedServer(unsigned wantedPort) {
  Listen(wantedPort);
}

ScriptedServer::ScriptedServer(const std::string& certificateFile, const std::string& keyFile) {
  if (gnutls_certificate_allocate_credentials(&credentials) != GNUTLS_E_SUCCESS ||
      gnutls_certificate_set_x509_key_file(credentials, certificateFile.c_str(), keyFile.c_str(),
                                           GNUTLS_X509_FMT_PEM) != GNUTLS_E_SUCCESS) {
    // A constructor that throws gets no destructor call, so the credentials are freed here, and
    // again in Listen when that fails.
    if (credentials != nullptr) gnutls_certificate_free_credentials(credentials);
    throw std::runtime_error("the scripted server could not read its certificate");
  }
  Listen(0);
}

void ScriptedServer::Listen(unsigned wantedPort) {
  listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(wantedPort));
  socklen_t size = sizeof(address);
  // A port that a test just found free may still have connections of its own winding down.
  const int reuse = 1;
  // The calls run in this order and stop at the first failure. getsockname comes last and
  // overwrites `address` with the port really bound, which matters when `wantedPort` is 0.
  if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0 ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener >= 0) close(listener);
    if (credentials != nullptr) gnutls_certificate_free_credentials(credentials);
    throw std::runtime_error("the scripted server could not listen");
  }
  port = ntohs(address.sin_port);
  // Started last, because the thread uses the listener at once and a constructor that threw after
  // this would destroy a joinable std::thread, which ends the program.
  acceptor = std::thread([this] { AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set under the lock, so that a worker cannot check the flag, miss the change and then sleep
    // through the notification.
    stopping = true;
  }
  changed.notify_all();
  // The acceptor goes first, since it alone changes `connections`; after it the list is stable and
  // the workers can be joined. The listener and the credentials go last, when no thread uses them.
  acceptor.join();
  for (Worker& connection : connections) connection.thread.join();
  close(listener);
  if (credentials != nullptr) gnutls_certificate_free_credentials(credentials);
}

std::string ScriptedServer::HostPort() const {
  return "127.0.0.1:" + std::to_string(port);
}

std::string ScriptedServer::Url(const std::string& path) const {
  return std::string(credentials != nullptr ? "https://" : "http://") + HostPort() + path;
}

void ScriptedServer::Script(const std::string& path, std::vector<Answer> answers) {
  std::lock_guard<std::mutex> lock(mutex);
  // Replaces the answers but not the count of requests already recorded: after two requests for
  // the path, a new script of three answers begins with its third.
  scripts[path] = std::move(answers);
}

void ScriptedServer::Serve(const std::string& path, Answer answer) {
  Script(path, {std::move(answer)});
}

void ScriptedServer::SetPage(const std::string& path, const std::string& html) {
  Serve(path, Page(html));
}

ScriptedServer::Answer ScriptedServer::Page(const std::string& html) {
  Answer page;
  page.body = html;
  return page;
}

void ScriptedServer::ServeEverything(Answer answer) {
  std::lock_guard<std::mutex> lock(mutex);
  fallback = std::move(answer);
}

void ScriptedServer::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  changed.notify_all();
}

std::vector<ScriptedServer::Request> ScriptedServer::Requests() {
  // The copy is made under the lock, so callers can go through it while workers add more.
  std::lock_guard<std::mutex> lock(mutex);
  return requests;
}

std::vector<ScriptedServer::Request> ScriptedServer::RequestsFor(const std::string& path) {
  std::vector<Request> found;
  for (Request& request : Requests()) {
    // Moving is fine here, as the loop runs over the copy that Requests() returned, not the
    // server's own record.
    if (request.path == path) found.push_back(std::move(request));
  }
  return found;
}

std::vector<std::string> ScriptedServer::RequestTargets() {
  std::vector<std::string> targets;
  for (const Request& request : Requests()) targets.push_back(request.target);
  return targets;
}

std::vector<std::string> ScriptedServer::RequestedAddresses() {
  std::vector<std::string> addresses;
  for (const Request& request : Requests()) addresses.push_back(request.address);
  return addresses;
}

void ScriptedServer::AcceptLoop() {
  for (;;) {
    pollfd waiting{listener, POLLIN, 0};
    // The timeout brings the loop round even when no client comes, to join finished workers and
    // notice the stop.
    if (poll(&waiting, 1, 50) > 0) {
      // A non-blocking socket makes each read, write and handshake step return instead of hanging,
      // so the waiting happens in WaitForSocket, which sees the stop.
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client >= 0) {
        // Shared by the worker's thread and its entry in `connections`, so the flag stays at one
        // address while the vector moves its entries about.
        auto done = std::make_shared<std::atomic<bool>>(false);
        connections.push_back({std::thread([this, client, done] {
                                 ServeConnection(client);
                                 *done = true;
                               }),
                               done});
      }
    }
    for (auto worker = connections.begin(); worker != connections.end();) {
      if (*worker->done) {
        // Setting the flag is the last thing the thread does, so this join hardly waits.
        worker->thread.join();
        worker = connections.erase(worker);
      } else {
        ++worker;
      }
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return;
  }
}

void ScriptedServer::ServeConnection(int client) {
  Connection connection;
  connection.socket = client;
  bool ready = true;
  if (credentials != nullptr) {
    ready = gnutls_init(&connection.tls, GNUTLS_SERVER | GNUTLS_NONBLOCK | GNUTLS_NO_SIGNAL) ==
                GNUTLS_E_SUCCESS &&
            gnutls_set_default_priority(connection.tls) == GNUTLS_E_SUCCESS &&
            gnutls_credentials_set(connection.tls, GNUTLS_CRD_CERTIFICATE, credentials) ==
                GNUTLS_E_SUCCESS;
    if (ready) {
      gnutls_transport_set_int(connection.tls, client);
      int result = 0;
      do {
        result = gnutls_handshake(connection.tls);
        if (result == GNUTLS_E_AGAIN || result == GNUTLS_E_INTERRUPTED) {
          // GnuTLS tells which way it was blocked: 1 means that it was writing. Waiting for the
          // wrong direction could stall the handshake.
          const bool writing = gnutls_record_get_direction(connection.tls) == 1;
          // Leaving here keeps `result` negative, so the connection counts as not ready and is
          // closed without an answer.
          if (!WaitForSocket(client, writing ? POLLOUT : POLLIN)) break;
        }
      } while (result < 0 && gnutls_error_is_fatal(result) == 0);
      ready = result == GNUTLS_E_SUCCESS;
    }
  }
  if (ready) {
    std::optional<Request> request = ReadRequest(connection);
    if (request) {
      Answer answer;
      {
        // Counting, recording and choosing share one lock, so two requests for a path at the same
        // moment cannot both take the same place in its script.
        std::lock_guard<std::mutex> lock(mutex);
        std::size_t earlier = 0;
        for (const Request& seen : requests) earlier += seen.path == request->path ? 1 : 0;
        requests.push_back(*request);
        auto script = scripts.find(request->path);
        if (script != scripts.end() && !script->second.empty()) {
          // The count was taken before this request was added: with two answers, the first three
          // requests get indexes 0, 1 and 1. The answer is copied so that Respond can wait without
          // the lock.
          answer = script->second[std::min(earlier, script->second.size() - 1)];
        } else if (fallback) {
          answer = *fallback;
        } else {
          answer.status = 404;
          answer.body = "<html><title>not found</title><body>not found</body></html>";
        }
      }
      Respond(connection, *request, answer);
    }
  }
  if (connection.tls != nullptr) {
    // Only a finished handshake has a session to say goodbye in. GNUTLS_SHUT_WR sends the closing
    // alert without waiting for the peer's.
    if (ready) gnutls_bye(connection.tls, GNUTLS_SHUT_WR);
    gnutls_deinit(connection.tls);
  }
  close(client);
}

std::optional<ScriptedServer::Request> ScriptedServer::ReadRequest(Connection& connection) {
  std::string received;
  // One read may bring part of the head or run on into the body, so everything stays in `received`
  // and the body is measured from there later.
  while (received.find("\r\n\r\n") == std::string::npos) {
    if (!ReadSome(connection, received)) return std::nullopt;
  }
  const std::size_t headEnd = received.find("\r\n\r\n");
  Request request;
  const std::size_t lineEnd = received.find("\r\n");
  const std::string line = received.substr(0, lineEnd);
  const std::size_t space = line.find(' ');
  request.method = line.substr(0, space);
  // In "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so 10 - 3 - 1 = 6 characters are taken:
  // "/a?x=1".
  std::string target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
  for (std::size_t at = lineEnd + 2; at < headEnd;) {
    // The last header's line end is the start of the blank line's "\r\n\r\n", so this always finds
    // one, and the loop ends at `headEnd` + 2.
    const std::size_t end = received.find("\r\n", at);
    const std::string header = received.substr(at, end - at);
    const std::size_t colon = header.find(':');
    if (colon != std::string::npos) {
      const std::string name = Lower(header.substr(0, colon));
      const std::size_t valueStart = header.find_first_not_of(' ', colon + 1);
      const std::string value =
          valueStart == std::string::npos ? std::string() : header.substr(valueStart);
      auto [entry, added] = request.headers.emplace(name, value);
      if (!added) entry->second += ", " + value;
    }
    at = end + 2;
  }
  // A proxy is sent the whole address; a server only the path, with the host in its own header.
  const bool tls = connection.tls != nullptr;
  std::string scheme = tls ? "https" : "http";
  const std::size_t schemeEnd = target.find("://");
  if (!target.empty() && target.front() != '/' && schemeEnd != std::string::npos) {
    scheme = Lower(target.substr(0, schemeEnd));
    const std::size_t pathStart = target.find('/', schemeEnd + 3);
    request.host =
        WithPort(Lower(target.substr(schemeEnd + 3, pathStart - schemeEnd - 3)), scheme == "https");
    target = pathStart == std::string::npos ? "/" : target.substr(pathStart);
  } else {
    const auto host = request.headers.find("host");
    request.host = WithPort(host != request.headers.end() ? host->second : HostPort(), tls);
  }
  request.target = target;
  request.path = target.substr(0, target.find('?'));
  request.address = scheme + "://" + request.host + target;
  // A request body (a form's POST) is read to its end: closing a socket with unread bytes
  // would reset the connection under the answer.
  const auto length = request.headers.find("content-length");
  const std::size_t wanted = length == request.headers.end() ? 0 : std::stoul(length->second);
  // The 4 is the blank line's "\r\n\r\n". With `headEnd` at 100, a length of 10 and 110 bytes
  // received, only 6 are body, so it reads on.
  while (received.size() - (headEnd + 4) < wanted) {
    if (!ReadSome(connection, received)) return std::nullopt;
  }
  return request;
}

void ScriptedServer::Respond(Connection& connection, const Request& request, const Answer& answer) {
  // The condition is never true, so WaitFor simply sleeps for the delay and returns false only if
  // the server is ending. The long wait below then returns at once, while for `never` it holds the
  // connection open.
  if (answer.never || !WaitFor(answer.delay, [] { return false; })) {
    WaitFor(std::chrono::hours(1), [] { return false; });
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n";
  // A Content-Type among the answer's own headers replaces the default, so that the client never
  // gets two.
  const bool typed =
      std::any_of(answer.headers.begin(), answer.headers.end(),
                  [](const auto& header) { return Lower(header.first) == "content-type"; });
  if (!typed && !answer.contentType.empty()) {
    head += "Content-Type: " + answer.contentType + "\r\n";
  }
  if (answer.chunked) {
    head += "Transfer-Encoding: chunked\r\n";
  } else {
    head +=
        "Content-Length: " + std::to_string(answer.announcedLength.value_or(answer.body.size())) +
        "\r\n";
  }
  head += "Connection: close\r\n";
  for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  // A HEAD request gets the headers that a GET would, the length included, and no body.
  if (!Send(connection, head) || request.method == "HEAD") return;
  // Each part of the body goes as it is, or as one chunk.
  const auto part = [&answer](const std::string& bytes) {
    // An empty part must not be framed, because a chunk of size zero would end the body early.
    if (!answer.chunked || bytes.empty()) return bytes;
    char size[32];
    // Chunk sizes are hexadecimal: 26 bytes go out as "1a", a line end, the bytes and another line
    // end.
    std::snprintf(size, sizeof(size), "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
  };
  if (answer.cutAt) {
    const std::size_t cut = std::min(*answer.cutAt, answer.body.size());
    if (answer.chunked && cut < answer.body.size()) {
      char size[32];
      // Announces the whole body but sends only its start: 10 bytes cut at 4 give the size "a" and
      // 4 bytes, so the client is left inside a chunk.
      std::snprintf(size, sizeof(size), "%zx\r\n", answer.body.size());
      Send(connection, size + answer.body.substr(0, cut));
    } else {
      Send(connection, part(answer.body.substr(0, cut)));
    }
    return;
  }
  // Without holdAt this is the whole body and the second part is empty. A body of 10 held at 4
  // goes as 4 and then 6; an offset past the end is brought down to 10, and only the end of the
  // answer waits.
  const std::size_t held = std::min(answer.holdAt.value_or(answer.body.size()), answer.body.size());
  if (!Send(connection, part(answer.body.substr(0, held)))) return;
  if (answer.holdAt && !WaitFor(std::chrono::hours(1), [this] { return released; })) return;
  if (!Send(connection, part(answer.body.substr(held)))) return;
  if (answer.chunked) Send(connection, "0\r\n\r\n");
  // A body shorter than announced ends here, in the middle, as a dropped connection does.
}

bool ScriptedServer::ReadSome(Connection& connection, std::string& received) {
  for (;;) {
    char buffer[4096];
    ssize_t count = 0;
    // GnuTLS may hold bytes it has already decrypted, which poll cannot see; waiting on the socket
    // first could then wait for data that never comes.
    if (connection.tls != nullptr && gnutls_record_check_pending(connection.tls) > 0) {
      count = gnutls_record_recv(connection.tls, buffer, sizeof(buffer));
    } else if (!WaitForSocket(connection.socket, POLLIN)) {
      return false;
    } else if (connection.tls != nullptr) {
      count = gnutls_record_recv(connection.tls, buffer, sizeof(buffer));
      // The socket was readable but did not yet hold a whole record, so it waits for the rest.
      if (count == GNUTLS_E_AGAIN || count == GNUTLS_E_INTERRUPTED) continue;
    } else {
      count = recv(connection.socket, buffer, sizeof(buffer), 0);
      if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // Zero is the peer's orderly end and a negative count an error; for the callers both mean that
    // no request will be completed.
    if (count <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
}

bool ScriptedServer::Send(Connection& connection, const std::string& data) {
  for (std::size_t sent = 0; sent < data.size();) {
    ssize_t count = 0;
    if (connection.tls != nullptr) {
      count = gnutls_record_send(connection.tls, data.data() + sent,
                                 std::min(data.size() - sent, TLS_RECORD));
      // Turns GnuTLS's codes into the errno that a plain send sets, so that one branch below
      // handles both. As `sent` has not moved, the retry passes the same bytes, as GnuTLS
      // requires.
      if (count == GNUTLS_E_AGAIN || count == GNUTLS_E_INTERRUPTED) count = -1, errno = EAGAIN;
    } else {
      count = send(connection.socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    }
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
      // GnuTLS takes the same record again once the socket has room.
      if (!WaitForSocket(connection.socket, POLLOUT)) return false;
      continue;
    }
    if (count <= 0) return false;
    // A call may take only part of the data; the loop goes on from there.
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

bool ScriptedServer::WaitForSocket(int socket, short events) {
  for (;;) {
    pollfd waiting{socket, events, 0};
    const int ready = poll(&waiting, 1, 50);
    // Errors and hang-ups count as ready too, and the read or write that follows reports them.
    if (ready > 0) return true;
    if (Stopping()) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool ScriptedServer::Stopping() {
  std::lock_guard<std::mutex> lock(mutex);
  return stopping;
}

unsigned RefusingPort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  const bool bound = probe >= 0 &&
                     bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                     getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  // It was bound but never listened, so closing it leaves no connection behind that would keep the
  // port busy.
  if (probe >= 0) close(probe);
  return bound ? ntohs(address.sin_port) : 0;
}

bool MakeSelfSignedCertificate(const std::string& folder) {
  const std::string key = folder + "/key.pem";
  const std::string certificate = folder + "/certificate.pem";
  // Built before fork(), because the child of a process with several threads may make only
  // async-signal-safe calls until it runs the command. "-nodes" leaves the key without a
  // passphrase, and the subjectAltName is there because clients check an IP address against it.
  const char* const argv[] = {"openssl",  "req",
                              "-x509",    "-newkey",
                              "rsa:2048", "-nodes",
                              "-keyout",  key.c_str(),
                              "-out",     certificate.c_str(),
                              "-days",    "1",
                              "-subj",    "/CN=127.0.0.1",
                              "-addext",  "subjectAltName=IP:127.0.0.1",
                              nullptr};
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The command's chatter about the key it makes is of no use to the test's output.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    // Reached only when execvp failed. _exit skips the exit handlers and buffered output copied
    // from the parent, and the status makes the parent return false.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A command ended by a signal counts as a failure too, as it has no exit status to read.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace test_support
