/*
 * Writes each request as one line of four tab-separated columns to a file that is only ever
 * appended to. Write joins path and query, masking the query through MaskSecrets first, then
 * passes every column through Field so that no value can break the line format.
 */
#include "demo/server/request_log.h"

#include <array>

namespace demo {
namespace {

// Parameters whose values would let a reader of the log log in or take over a session.
constexpr std::array<std::string_view, 2> SECRET_PARAMETERS = {"password", "token"};

std::string Field(std::string_view text) {
  if (text.empty()) return "-";
  // Tabs and newlines are among the replaced characters. The cast matters where char is signed:
  // UTF-8 bytes would be negative there and be taken for control characters.
  std::string field(text);
  for (char& c : field) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return field;
}

}  // namespace

std::unique_ptr<RequestLog> RequestLog::Open(const std::string& path, std::string& error) {
  std::ofstream file(path, std::ios::app | std::ios::binary);
  if (!file) {
    error = "cannot open request log " + path;
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<RequestLog>(new RequestLog(std::move(file)));
}

void RequestLog::Write(std::string_view method, std::string_view path, std::string_view query,
                       std::string_view userAgent, std::string_view acceptLanguage) {
  std::string target(path);
  if (!query.empty()) {
    target += '?';
    target += MaskSecrets(query);
  }
  file_ << Field(method) << '\t' << Field(target) << '\t' << Field(userAgent) << '\t'
        << Field(acceptLanguage) << '\n';
  file_.flush();
}

// For example, "account=demo&password=abc" becomes "account=demo&password=***".
std::string MaskSecrets(std::string_view query) {
  std::string masked;
  std::string_view rest = query;
  bool first = true;
  while (true) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::string_view key = pair.substr(0, pair.find('='));
    if (!first) masked += '&';
    first = false;
    bool secret = false;
    for (std::string_view name : SECRET_PARAMETERS) secret = secret || key == name;
    // A bare "password" without "=" has no value to hide and stays unchanged.
    if (secret && key.size() < pair.size()) {
      masked.append(key);
      masked += "=***";
    } else {
      masked.append(pair);
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return masked;
}

}  // namespace demo
