#pragma once

// The request log that tests read to see what the browser sent: one line per request with the
// method, the path with its query, and the User-Agent and Accept-Language headers, separated by
// tabs. Values that are secrets never reach the file.

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace demo {

class RequestLog {
 public:
  // Opens `path` for appending, creating it when missing. Returns nothing and describes the
  // problem in `error` when the file cannot be opened.
  static std::unique_ptr<RequestLog> Open(const std::string& path, std::string& error);

  // Appends one line and flushes it, so a reader sees it as soon as the request is handled.
  // `query` is the raw query without its "?", or empty; secret values in it are masked. An
  // empty header is written as "-", and control characters become spaces so that one request
  // stays one line.
  void Write(std::string_view method, std::string_view path, std::string_view query,
             std::string_view userAgent, std::string_view acceptLanguage);

 private:
  // Takes a stream already open for appending.
  explicit RequestLog(std::ofstream file) : file_(std::move(file)) {}

  std::ofstream file_;
};

// Returns the raw query `query` with the value of every "password" and "token" parameter
// replaced by "***". Other parameters and their order stay as they were.
std::string MaskSecrets(std::string_view query);

}  // namespace demo
