#pragma once

// A deliberately plain HTTP/1.1 client over a TCP socket. It sends request targets exactly as
// given, without the normalising that a full client library does, so tests can send what a
// hostile client would.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace demo::testing {

struct HttpResponse {
  int status = 0;
  // Header names in lower case.
  std::map<std::string, std::string> headers;
  std::string body;

  // Returns the value of the header `name` (lower case), or an empty text when it is missing.
  std::string Header(const std::string& name) const;
};

// One request on its own connection to 127.0.0.1:`port`. The response headers are read when it
// is made; the body is read as the caller asks for it.
class HttpExchange {
 public:
  // Connects, sends `method` `target` with "Connection: close", the `headers` lines
  // ("Name: value") and `body`, and reads the status line and headers. Throws when the
  // connection fails or the server does not answer within ten seconds.
  HttpExchange(unsigned port, std::string_view method, std::string_view target,
               const std::vector<std::string>& headers = {}, std::string_view body = {});

  // Closes the connection, also in the middle of a body.
  ~HttpExchange();

  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // Returns the status and headers; its body is empty.
  const HttpResponse& Head() const { return head_; }

  // Reads up to `size` body bytes into `buffer` and returns how many arrived; 0 means the server
  // closed the connection. Throws when nothing arrives within ten seconds.
  std::size_t ReadBody(char* buffer, std::size_t size);

 private:
  // Receives more bytes into `pending_`; returns false at the end of the stream.
  bool Receive();

  int socket_ = -1;
  HttpResponse head_;
  // Bytes received past the headers that ReadBody has not handed out yet.
  std::string pending_;
};

// Sends one request and reads the whole response.
HttpResponse Fetch(unsigned port, std::string_view method, std::string_view target,
                   const std::vector<std::string>& headers = {}, std::string_view body = {});

}  // namespace demo::testing
