#include "client/error_page.h"

namespace {

constexpr char EXPIRED_FORM_PAGE[] =
    "<html><head><title>Expired Form Data</title></head><body><h1>Expired Form Data</h1><h2>Your "
    "form request has expired. Click reload to re-submit the form data.</h2></body></html>";

constexpr char LOAD_FAILED_HEAD[] =
    "<html><head><title>Load Failed</title></head><body><h1>Load Failed</h1><h2>Load of URL ";
constexpr char LOAD_FAILED_MIDDLE[] = " failed with error code ";
constexpr char LOAD_FAILED_TAIL[] = ".</h2></body></html>";

// Appends `text` with the four characters that could start or end markup or an attribute
// replaced by their references. Other bytes, including every byte of a multi-byte UTF-8
// sequence, are copied unchanged.
void AppendEscaped(std::string& page, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        page += "&amp;";
        break;
      case '<':
        page += "&lt;";
        break;
      case '>':
        page += "&gt;";
        break;
      case '"':
        page += "&quot;";
        break;
      default:
        page += c;
    }
  }
}

}  // namespace

std::string BuildErrorPage(std::int32_t errorCode, const std::string& failedUrl) {
  if (errorCode == LOAD_ERROR_CACHE_MISS) return EXPIRED_FORM_PAGE;
  std::string page = LOAD_FAILED_HEAD;
  AppendEscaped(page, failedUrl);
  page += LOAD_FAILED_MIDDLE;
  // std::to_string writes signed decimal with no grouping whatever the global locale is.
  page += std::to_string(errorCode);
  page += LOAD_FAILED_TAIL;
  return page;
}
