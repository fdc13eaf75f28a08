// Fuzzes the engine command line together with both settings fills. The input is an argument
// vector, program first, with its elements separated by zero bytes (which no real argument can
// hold). Each vector is parsed into g_commandLine, both records are filled from it, and
// everything is checked against a model of the documented syntax: the records keep their size
// values, the log severity and graphics back end are always values the engine knows, every text
// is well-formed UTF-8, and every field says what its switch says; the three texts that end up in
// HTTP headers hold their switch's value only when it passes its check (a language tag for the
// locale, no control characters in the user agent and product version) and are empty otherwise. The
// records are then filled a second time, as a reused record would be, and must come out the same
// without leaking the first texts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/cef_app.h"
#include "engine/cef_browser_settings.h"
#include "engine/cef_proxy_info.h"
#include "engine/cef_settings.h"
#include "engine/cef_string.h"
#include "host/browser_settings.h"
#include "host/engine_command_line.h"
#include "host/engine_settings.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Switches = std::map<std::string, std::string>;

// Turns a field's name into its switch's name, the rule both records follow.
std::string SwitchName(const char* fieldName) {
  std::string name = fieldName;
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

template <class Record, class Field>
struct NamedField {
  std::string switchName;
  Field Record::*field;
};

#define FIELD(record, field)                    \
  NamedField<record, decltype(record::field)> { \
    SwitchName(#field), &record::field          \
  }

const NamedField<cef_settings_t, cef_string_t> ENGINE_TEXTS[] = {
    FIELD(cef_settings_t, cache_path),
    FIELD(cef_settings_t, log_file),
    FIELD(cef_settings_t, javascript_flags),
};

// True when the text holds a C0 or C1 control character or DEL, as UTF-8.
bool HasControlCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

// The locale grammar, written independently of the launcher's own check.
bool IsLocaleModel(const std::string& text) {
  static const std::regex grammar(
      "[A-Za-z]{2,3}([-_][A-Za-z0-9]{1,8})*(\\.[A-Za-z0-9-]+)?(@[A-Za-z0-9-]+)?");
  return text.size() <= 64 && std::regex_match(text, grammar);
}

struct HeaderText {
  NamedField<cef_settings_t, cef_string_t> field;
  bool (*passes)(const std::string&);
};

const HeaderText HEADER_TEXTS[] = {
    {FIELD(cef_settings_t, user_agent),
     [](const std::string& t) { return !HasControlCharacter(t); }},
    {FIELD(cef_settings_t, product_version),
     [](const std::string& t) { return !HasControlCharacter(t); }},
    {FIELD(cef_settings_t, locale), IsLocaleModel},
};

const NamedField<cef_browser_settings_t, cef_string_t> BROWSER_TEXTS[] = {
    FIELD(cef_browser_settings_t, default_encoding),
    FIELD(cef_browser_settings_t, user_style_sheet_location),
};

const NamedField<cef_browser_settings_t, bool> BROWSER_FLAGS[] = {
    FIELD(cef_browser_settings_t, drag_drop_disabled),
    FIELD(cef_browser_settings_t, load_drops_disabled),
    FIELD(cef_browser_settings_t, history_disabled),
    FIELD(cef_browser_settings_t, remote_fonts_disabled),
    FIELD(cef_browser_settings_t, encoding_detector_enabled),
    FIELD(cef_browser_settings_t, javascript_disabled),
    FIELD(cef_browser_settings_t, javascript_open_windows_disallowed),
    FIELD(cef_browser_settings_t, javascript_close_windows_disallowed),
    FIELD(cef_browser_settings_t, javascript_access_clipboard_disallowed),
    FIELD(cef_browser_settings_t, dom_paste_disabled),
    FIELD(cef_browser_settings_t, caret_browsing_enabled),
    FIELD(cef_browser_settings_t, java_disabled),
    FIELD(cef_browser_settings_t, plugins_disabled),
    FIELD(cef_browser_settings_t, universal_access_from_file_urls_allowed),
    FIELD(cef_browser_settings_t, file_access_from_file_urls_allowed),
    FIELD(cef_browser_settings_t, web_security_disabled),
    FIELD(cef_browser_settings_t, xss_auditor_enabled),
    FIELD(cef_browser_settings_t, image_load_disabled),
    FIELD(cef_browser_settings_t, shrink_standalone_images_to_fit),
    FIELD(cef_browser_settings_t, site_specific_quirks_disabled),
    FIELD(cef_browser_settings_t, text_area_resize_disabled),
    FIELD(cef_browser_settings_t, page_cache_disabled),
    FIELD(cef_browser_settings_t, tab_to_links_disabled),
    FIELD(cef_browser_settings_t, hyperlink_auditing_disabled),
    FIELD(cef_browser_settings_t, user_style_sheet_enabled),
    FIELD(cef_browser_settings_t, author_and_user_styles_disabled),
    FIELD(cef_browser_settings_t, local_storage_disabled),
    FIELD(cef_browser_settings_t, databases_disabled),
    FIELD(cef_browser_settings_t, application_cache_disabled),
    FIELD(cef_browser_settings_t, webgl_disabled),
    FIELD(cef_browser_settings_t, accelerated_compositing_enabled),
    FIELD(cef_browser_settings_t, threaded_compositing_enabled),
    FIELD(cef_browser_settings_t, accelerated_layers_disabled),
    FIELD(cef_browser_settings_t, accelerated_video_disabled),
    FIELD(cef_browser_settings_t, accelerated_2d_canvas_disabled),
    FIELD(cef_browser_settings_t, accelerated_drawing_disabled),
    FIELD(cef_browser_settings_t, accelerated_plugins_disabled),
    FIELD(cef_browser_settings_t, developer_tools_disabled),
};

#undef FIELD

// True when `text` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates and nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t point;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000) ||
        (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
      return false;
    }
    i += length;
  }
  return true;
}

// A text as the engine string stores it. Well-formed text must come back unchanged, and
// anything else must come back well-formed.
std::string Normalized(const std::string& text) {
  const std::string stored = CefString(text).ToString();
  FUZZ_CHECK(IsUtf8(stored), "the engine string turned text into malformed UTF-8");
  FUZZ_CHECK(IsUtf8(text) == (stored == text),
             "the engine string changed well-formed UTF-8 or kept malformed bytes");
  return stored;
}

// The switches of `argv` by the documented syntax: "--name" or "--name=value" up to a bare
// "--", a nameless "--=x" is an argument, and the last of repeated switches wins.
Switches ExpectedSwitches(const std::vector<std::string>& argv) {
  Switches switches;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& element = argv[i];
    if (element == "--") break;
    if (element.size() < 3 || element[0] != '-' || element[1] != '-') continue;
    const std::size_t equals = element.find('=', 2);
    const std::string name = element.substr(2, equals == std::string::npos ? equals : equals - 2);
    if (name.empty()) continue;
    const std::string value = equals == std::string::npos ? "" : element.substr(equals + 1);
    switches[Normalized(name)] = Normalized(value);
  }
  return switches;
}

std::string Value(const Switches& switches, const std::string& name) {
  const auto found = switches.find(name);
  return found == switches.end() ? std::string() : found->second;
}

// The leading decimal number of `text` the way strtol reads it in the classic locale, clamped
// to the signed 32-bit range and stored bit for bit in an unsigned field.
std::uint32_t ExpectedQuota(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > 2147483648LL) magnitude = 2147483648LL;
  }
  long long value = negative ? -magnitude : magnitude;
  if (value > 2147483647LL) value = 2147483647LL;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

std::int32_t ExpectedLogSeverity(const Switches& switches) {
  const std::map<std::string, std::int32_t> names = {{"verbose", -1},     {"info", 0},
                                                     {"warning", 1},      {"error", 2},
                                                     {"error-report", 3}, {"disable", 99}};
  const auto found = names.find(Value(switches, "log-severity"));
  return found == names.end() ? 2 : found->second;
}

// The graphics back end a fresh record gets: a known name's value, or the zero it starts with.
std::int32_t ExpectedGraphics(const Switches& switches) {
  const std::map<std::string, std::int32_t> names = {
      {"angle", 0}, {"angle-command-buffer", 1}, {"desktop", 2}, {"desktop-command-buffer", 3}};
  const auto found = names.find(Value(switches, "graphics-implementation"));
  return found == names.end() ? 0 : found->second;
}

std::string Text(const cef_string_t& field) {
  return CefString(&field).ToString();
}

void CheckCommandLine(const Switches& expected) {
  for (const auto& [name, value] : expected) {
    FUZZ_CHECK(g_commandLine->HasSwitch(name), "switch " + fuzz::Quoted(name) + " is missing");
    FUZZ_CHECK(g_commandLine->GetSwitchValue(name).ToString() == value,
               "switch " + fuzz::Quoted(name) + " does not keep its last value");
  }
  for (const auto& flag : BROWSER_FLAGS) {
    FUZZ_CHECK(g_commandLine->HasSwitch(flag.switchName) == expected.contains(flag.switchName),
               "switch " + fuzz::Quoted(flag.switchName) + " appeared or vanished");
  }
}

void CheckEngineSettings(const CefSettings& settings, const CefRefPtr<CefApp>& app,
                         const Switches& expected) {
  FUZZ_CHECK(settings.size == 104, "the engine settings' size is " + std::to_string(settings.size));
  FUZZ_CHECK(
      settings.multi_threaded_message_loop == expected.contains("multi-threaded-message-loop"),
      "multi_threaded_message_loop does not follow its switch");
  for (const auto& text : ENGINE_TEXTS) {
    const std::string value = Text(settings.*text.field);
    FUZZ_CHECK(IsUtf8(value), text.switchName + " is not well-formed UTF-8");
    FUZZ_CHECK(value == Value(expected, text.switchName),
               text.switchName + " does not hold its switch's value");
  }
  for (const auto& [text, passes] : HEADER_TEXTS) {
    const std::string value = Text(settings.*text.field);
    const std::string given = Value(expected, text.switchName);
    FUZZ_CHECK(!HasControlCharacter(value), text.switchName + " holds a control character");
    FUZZ_CHECK(value == (passes(given) ? given : std::string()),
               text.switchName + " does not hold its switch's checked value");
  }
  const std::int32_t severity = settings.log_severity;
  FUZZ_CHECK(severity == -1 || severity == 0 || severity == 1 || severity == 2 || severity == 3 ||
                 severity == 99,
             "the log severity is " + std::to_string(severity));
  FUZZ_CHECK(severity == ExpectedLogSeverity(expected), "the log severity ignores its switch");
  FUZZ_CHECK(settings.graphics_implementation == ExpectedGraphics(expected),
             "the graphics back end is " + std::to_string(settings.graphics_implementation));
  FUZZ_CHECK(settings.local_storage_quota == ExpectedQuota(Value(expected, "local-storage-quota")),
             "local_storage_quota is " + std::to_string(settings.local_storage_quota));
  FUZZ_CHECK(
      settings.session_storage_quota == ExpectedQuota(Value(expected, "session-storage-quota")),
      "session_storage_quota is " + std::to_string(settings.session_storage_quota));

  const std::string type = Value(expected, "proxy-type");
  const std::string config = Value(expected, "proxy-config");
  const bool direct = expected.contains("proxy-type") && type == "direct";
  const bool listed = (type == "named" || type == "pac") && !config.empty();
  FUZZ_CHECK((app != nullptr) == (direct || listed),
             "a proxy was made or left out against the switches");
  if (app == nullptr) return;
  CefProxyInfo info;
  info.proxy_type = PROXY_TYPE_PAC;
  info.proxy_list = "engine-own:1";
  app->GetProxyHandler()->GetProxyForUrl("http://example.com/", info);
  if (direct) {
    FUZZ_CHECK(info.proxy_type == PROXY_TYPE_DIRECT && info.proxy_list.ToString() == "engine-own:1",
               "a direct connection changed the engine's proxy list");
  } else {
    FUZZ_CHECK(info.proxy_type == (type == "named" ? PROXY_TYPE_NAMED : PROXY_TYPE_PAC),
               "the proxy answers with the wrong type");
    FUZZ_CHECK(info.proxy_list.ToString() == config, "the proxy answers with the wrong list");
  }
}

void CheckBrowserSettings(const CefBrowserSettings& settings, const Switches& expected) {
  FUZZ_CHECK(settings.size == 164,
             "the browser settings' size is " + std::to_string(settings.size));
  for (const auto& flag : BROWSER_FLAGS) {
    // The byte itself is read, so a flag written with anything but 0 or 1 is caught.
    unsigned char byte;
    std::memcpy(&byte, &(settings.*flag.field), 1);
    FUZZ_CHECK(byte == (expected.contains(flag.switchName) ? 1 : 0),
               flag.switchName + " does not follow its switch");
  }
  for (const auto& text : BROWSER_TEXTS) {
    const std::string value = Text(settings.*text.field);
    FUZZ_CHECK(IsUtf8(value), text.switchName + " is not well-formed UTF-8");
    FUZZ_CHECK(value == Value(expected, text.switchName),
               text.switchName + " does not hold its switch's value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> argv(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      argv.emplace_back();
    } else {
      argv.back() += static_cast<char>(data[i]);
    }
  }
  InitEngineCommandLine(argv);
  const Switches expected = ExpectedSwitches(argv);
  CheckCommandLine(expected);

  CefSettings settings;
  CefRefPtr<CefApp> app;
  CefBrowserSettings browserSettings;
  for (int fill = 0; fill < 2; ++fill) {
    app = nullptr;
    FillEngineSettings(settings, app);
    CheckEngineSettings(settings, app, expected);
    FillBrowserSettings(browserSettings);
    CheckBrowserSettings(browserSettings, expected);
  }

  // Without a command line both fills leave the records exactly as they were.
  g_commandLine = nullptr;
  FillEngineSettings(settings, app);
  FillBrowserSettings(browserSettings);
  CheckEngineSettings(settings, app, expected);
  CheckBrowserSettings(browserSettings, expected);
  return 0;
}
