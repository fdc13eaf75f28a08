// Fuzzes the page shown for a failed load. The first four input bytes are the error code and
// the rest is the failed address. The address must stay text: the page is the fixed markup with
// the address and the code put in their places, the address's part holds no "<", ">" or '"' and
// no "&" that does not start one of the four references the builder writes, and reading the
// references back gives the address byte for byte. The cache-miss page never quotes the address.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/error_page.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The fixed markup of the "Load Failed" page around the address and the code.
constexpr char HEAD[] =
    "<html><head><title>Load Failed</title></head><body><h1>Load Failed</h1><h2>Load of URL ";
constexpr char MIDDLE[] = " failed with error code ";
constexpr char TAIL[] = ".</h2></body></html>";

// The address as the page's references spell it back, or why they do not.
std::string ReadEscapedText(const std::string& escaped) {
  static const struct {
    const char* reference;
    char character;
  } REFERENCES[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string text;
  for (std::size_t i = 0; i < escaped.size();) {
    const char c = escaped[i];
    FUZZ_CHECK(
        c != '<' && c != '>' && c != '"',
        "the address adds markup at byte " + std::to_string(i) + ": " + fuzz::Quoted(escaped));
    if (c != '&') {
      text += c;
      ++i;
      continue;
    }
    bool known = false;
    for (const auto& entry : REFERENCES) {
      const std::size_t length = std::strlen(entry.reference);
      if (escaped.compare(i, length, entry.reference) == 0) {
        text += entry.character;
        i += length;
        known = true;
        break;
      }
    }
    FUZZ_CHECK(known, "a raw \"&\" at byte " + std::to_string(i) + ": " + fuzz::Quoted(escaped));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::int32_t code;
  std::memcpy(&code, data, sizeof code);
  const std::string url(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string page = BuildErrorPage(code, url);

  if (code == LOAD_ERROR_CACHE_MISS) {
    FUZZ_CHECK(page == BuildErrorPage(LOAD_ERROR_CACHE_MISS, std::string()),
               "the cache-miss page depends on the address");
    return 0;
  }
  const std::string end = MIDDLE + std::to_string(code) + TAIL;
  const std::size_t head = sizeof HEAD - 1;
  FUZZ_CHECK(page.size() >= head + end.size() && page.compare(0, head, HEAD) == 0 &&
                 page.compare(page.size() - end.size(), end.size(), end) == 0,
             "the page's fixed markup changed: " + page);
  const std::string escaped = page.substr(head, page.size() - head - end.size());
  FUZZ_CHECK(ReadEscapedText(escaped) == url, "the page does not quote the address exactly");
  return 0;
}
