/*
 * Gets the style sheet's text from a data: URI or a local file and hands it to WebKit as a
 * user-level sheet. A failed read comes back as nullopt and ends in one warning, while an empty
 * sheet counts as read.
 */
#include "engine/webkit/user_style_sheet.h"

#include <libsoup/soup.h>

#include <optional>

#include "engine/webkit/engine_log.h"

namespace engine_webkit {
namespace {

std::optional<std::string> ReadStyleSheet(const std::string& location) {
  if (g_str_has_prefix(location.c_str(), "data:")) {
    g_autoptr(GBytes) bytes = soup_uri_decode_data_uri(location.c_str(), nullptr);
    if (bytes == nullptr) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GLib may give a null pointer for empty bytes; the empty literal with size 0 then makes an
    // empty sheet.
    return std::string(data != nullptr ? data : "", size);
  }
  g_autoptr(GFile) file = nullptr;
  g_autofree char* scheme = g_uri_parse_scheme(location.c_str());
  // Without a scheme, as in "/a/b.css", the location is a path; an https: one is turned away
  // below.
  if (scheme == nullptr) {
    file = g_file_new_for_path(location.c_str());
  } else if (g_ascii_strcasecmp(scheme, "file") == 0) {
    file = g_file_new_for_uri(location.c_str());
  } else {
    return std::nullopt;
  }
  g_autofree char* contents = nullptr;
  gsize length = 0;
  if (!g_file_load_contents(file, nullptr, &contents, &length, nullptr, nullptr)) {
    return std::nullopt;
  }
  return std::string(contents, length);
}

}  // namespace

void AddUserStyleSheet(WebKitUserContentManager* userContent, const std::string& location) {
  const std::optional<std::string> source = ReadStyleSheet(location);
  if (!source) {
    ReportEngineNotice(LOG_SEVERITY_WARNING,
                       "the user style sheet \"" + location + "\" cannot be read; none is used");
    return;
  }
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(userContent, sheet);
  // The manager keeps its own reference, so this drops the one from creation.
  webkit_user_style_sheet_unref(sheet);
}

}  // namespace engine_webkit
