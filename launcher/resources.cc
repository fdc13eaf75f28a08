/*
 * Answers resource ids from plain switches: a known id gives a fixed string or a reference to icon
 * bytes, an unknown one false or an empty vector.
 */
#include "launcher/resources.h"

namespace resources {
extern const std::vector<std::uint8_t> LARGE_ICON;
extern const std::vector<std::uint8_t> SMALL_ICON;
}  // namespace resources

namespace {

// Counts the characters of UTF-8 text, so a capacity limits characters rather than bytes.
std::string KeepCharacters(const std::string& text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so only other bytes count; cutting just
    // before one never splits a character.
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && count++ == characters) return text.substr(0, i);
  }
  return text;
}

}  // namespace

bool LoadResourceString(int id, std::string& text, std::size_t capacity) {
  const char* value = nullptr;
  switch (id) {
    case IDS_APP_TITLE:
      value = "Velkaran";
      break;
    case IDC_VELK:
      value = "VELK";
      break;
    default:
      return false;
  }
  // Capacity 5 keeps "Velk" of "Velkaran"; zero is tested first because 0 - 1 would wrap to a huge
  // count.
  text = capacity > 0 ? KeepCharacters(value, capacity - 1) : std::string();
  return true;
}

const std::vector<std::uint8_t>& LoadResourceIcon(int id) {
  static const std::vector<std::uint8_t> none;
  switch (id) {
    case IDI_VELK:
      return resources::LARGE_ICON;
    case IDI_SMALL:
      return resources::SMALL_ICON;
    default:
      return none;
  }
}
