#include "engine/cef_command_line.h"

#include <string_view>

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return new CefCommandLine();
}

void CefCommandLine::InitFromArgv(const std::vector<std::string>& argv) {
  switches.clear();
  for (std::size_t index = 1; index < argv.size(); ++index) {
    const std::string_view element = argv[index];
    if (element == "--") {
      break;
    }
    if (!element.starts_with("--")) {
      continue;
    }
    const std::string_view body = element.substr(2);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    if (name.empty()) {
      continue;
    }
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : body.substr(equals + 1);
    // Names and values pass through the engine string, so bytes that are not UTF-8 are replaced
    // the same way whether they are stored or looked up.
    switches[CefString(std::string(name)).ToString()] = CefString(std::string(value)).ToString();
  }
}

bool CefCommandLine::HasSwitch(const CefString& name) const {
  return switches.contains(name.ToString());
}

CefString CefCommandLine::GetSwitchValue(const CefString& name) const {
  const auto found = switches.find(name.ToString());
  return found != switches.end() ? CefString(found->second) : CefString();
}
