#include "common/resources.h"

#include "common/commands.h"

namespace resources {
extern const std::vector<std::uint8_t> ICON_16;
extern const std::vector<std::uint8_t> ICON_24;
extern const std::vector<std::uint8_t> ICON_32;
extern const std::vector<std::uint8_t> ICON_48;
extern const std::vector<std::uint8_t> ICON_64;
extern const std::vector<std::uint8_t> ICON_128;
}  // namespace resources

namespace {

// Counts the characters of UTF-8 text, so a capacity limits characters rather than bytes.
std::string KeepCharacters(const std::string& text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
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
  text = capacity > 0 ? KeepCharacters(value, capacity - 1) : std::string();
  return true;
}

const std::vector<std::vector<std::uint8_t>>& LoadResourceIcon(int id) {
  // Made on first use, after the embedded files' own initialisation.
  static const std::vector<std::vector<std::uint8_t>> large = {
      resources::ICON_32, resources::ICON_48, resources::ICON_64, resources::ICON_128};
  static const std::vector<std::vector<std::uint8_t>> small = {resources::ICON_16,
                                                               resources::ICON_24};
  static const std::vector<std::vector<std::uint8_t>> none;
  switch (id) {
    case IDI_VELK:
      return large;
    case IDI_SMALL:
      return small;
    default:
      return none;
  }
}

const std::vector<MenuPopup>& LoadResourceMenu(int id) {
  static const std::vector<MenuPopup> mainMenu = {
      {"文件(&F)", {{"退出(&X)", CMD_EXIT}}},
      {"帮助(&H)", {{"关于(&A) ...", CMD_ABOUT}}},
  };
  static const std::vector<MenuPopup> none;
  return id == IDC_VELK ? mainMenu : none;
}

const platform::AcceleratorTable& LoadResourceAccelerators(int id) {
  // Character keys: "?" and "/" typed with Alt held, whatever else makes the character.
  static const platform::AcceleratorTable mainAccelerators = {
      {U'?', true, CMD_ABOUT},
      {U'/', true, CMD_ABOUT},
  };
  static const platform::AcceleratorTable none;
  return id == IDC_VELK ? mainAccelerators : none;
}

const platform::DialogTemplate* LoadResourceDialog(int id) {
  using Kind = platform::DialogControl::Kind;
  // The desktop's sans-serif face at 9 points; fontconfig takes the Chinese glyphs from the CJK
  // fonts that the set-up installs.
  static const platform::DialogTemplate aboutDialog = {
      "关于 velk",
      "Sans",
      9,
      170,
      62,
      {
          {Kind::StaticText, 0, "velk，1.0 版", 42, 14, 114, 8},
          {Kind::StaticText, 0, "Velkaran 游戏启动器", 42, 26, 114, 8},
          {Kind::DefaultButton, platform::IDOK, "确定", 113, 41, 50, 14},
      },
  };
  return id == IDD_ABOUTBOX ? &aboutDialog : nullptr;
}
