/*
 * Sends one HTTP/1.1 request per connection to a loopback port and reads the answer with blocking
 * calls. The HttpExchange constructor connects, sends the request and parses the headers, leaving
 * body bytes that came along with them in pending_. ReadBody drains that buffer before it receives
 * more, so a caller can stream a large body, and Fetch repeats it to collect the whole one. The
 * body ends where the server closes the connection; Content-Length is not consulted.
 */
#include "demo/tests/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace demo::testing {
namespace {

// Limits each single send or receive, not the exchange as a whole, so a long download may take
// longer as long as data keeps coming.
constexpr int TIMEOUT_SECONDS = 10;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

// Names are stored in lower case, so `name` must be given that way. An absent header and an empty
// one both give an empty string.
std::string HttpResponse::Header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

HttpExchange::HttpExchange(unsigned port, std::string_view method, std::string_view target,
                           const std::vector<std::string>& headers, std::string_view body) {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
  const timeval timeout{TIMEOUT_SECONDS, 0};
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Saved first because close may change errno.
    const int error = errno;
    ::close(socket_);
    socket_ = -1;
    throw std::system_error(error, std::generic_category(), "connect");
  }

  std::string request = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
  for (const std::string& line : headers) request += line + "\r\n";
  // A POST without a body still states a length of 0, so the server need not guess whether one
  // follows.
  if (!body.empty() || method == "POST") {
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "\r\n";
  request += body;
  std::size_t sent = 0;
  while (sent < request.size()) {
    // send may take only part of the request, hence the loop. MSG_NOSIGNAL makes a connection
    // closed by the server an error here instead of a SIGPIPE that would end the test program.
    const ssize_t wrote =
        ::send(socket_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) throw std::system_error(errno, std::generic_category(), "send");
    sent += static_cast<std::size_t>(wrote);
  }

  std::size_t headerEnd = std::string::npos;
  // Searches all bytes received so far, so a blank line split between two receives is still found.
  while ((headerEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (!Receive()) throw std::runtime_error("connection closed before the response headers");
  }
  const std::string headerText = pending_.substr(0, headerEnd);
  pending_.erase(0, headerEnd + 4);

  std::size_t lineStart = 0;
  bool statusLine = true;
  // The last header line has no line break left after it, so its end becomes the end of the text;
  // lineStart then moves past the size and the loop stops.
  while (lineStart <= headerText.size()) {
    std::size_t lineEnd = headerText.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = headerText.size();
    const std::string_view line(headerText.data() + lineStart, lineEnd - lineStart);
    if (statusLine) {
      // "HTTP/1.1 200 OK": the status is the second word.
      const std::size_t space = line.find(' ');
      if (space == std::string_view::npos) throw std::runtime_error("bad status line");
      head_.status = std::stoi(std::string(line.substr(space + 1, 3)));
      statusLine = false;
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      head_.headers[Lower(std::string(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
    lineStart = lineEnd + 2;
  }
}

HttpExchange::~HttpExchange() {
  if (socket_ >= 0) ::close(socket_);
}

// Returns false once the server has closed the connection. A timeout counts as an error and
// throws, so a stalled server is not mistaken for the end of the body.
bool HttpExchange::Receive() {
  char buffer[64 * 1024];
  const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
  if (got < 0) throw std::system_error(errno, std::generic_category(), "recv");
  pending_.append(buffer, static_cast<std::size_t>(got));
  return got > 0;
}

// May return fewer bytes than asked for. `size` must not be 0, as a result of 0 stands for the end
// of the body.
std::size_t HttpExchange::ReadBody(char* buffer, std::size_t size) {
  if (pending_.empty() && !Receive()) return 0;
  const std::size_t count = std::min(size, pending_.size());
  std::memcpy(buffer, pending_.data(), count);
  pending_.erase(0, count);
  return count;
}

HttpResponse Fetch(unsigned port, std::string_view method, std::string_view target,
                   const std::vector<std::string>& headers, std::string_view body) {
  HttpExchange exchange(port, method, target, headers, body);
  HttpResponse response = exchange.Head();
  char buffer[64 * 1024];
  while (const std::size_t got = exchange.ReadBody(buffer, sizeof buffer)) {
    response.body.append(buffer, got);
  }
  return response;
}

}  // namespace demo::testing
