#include "engine/webkit/browser_settings_table.h"

#include "engine/cef_string.h"

namespace engine_webkit {
namespace {

using FlagSetter = void (*)(WebKitSettings*, gboolean);

struct FlagRow {
  bool cef_browser_settings_t::*field;
  FlagSetter setter;
  // True when the field turns off what the setter turns on ("javascript_disabled" against
  // webkit_settings_set_enable_javascript).
  bool inverted;
};

// Accelerated compositing is off unless asked for, as the field's name says; WebKitGTK's own
// default would be on. The policy is the documented way to choose it.
void SetAcceleratedCompositing(WebKitSettings* settings, gboolean enabled) {
  webkit_settings_set_hardware_acceleration_policy(
      settings, enabled ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                        : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

constexpr FlagRow FLAG_ROWS[] = {
    {&cef_browser_settings_t::javascript_disabled, webkit_settings_set_enable_javascript, true},
    {&cef_browser_settings_t::javascript_open_windows_disallowed,
     webkit_settings_set_javascript_can_open_windows_automatically, true},
    {&cef_browser_settings_t::caret_browsing_enabled, webkit_settings_set_enable_caret_browsing,
     false},
    {&cef_browser_settings_t::universal_access_from_file_urls_allowed,
     webkit_settings_set_allow_universal_access_from_file_urls, false},
    {&cef_browser_settings_t::file_access_from_file_urls_allowed,
     webkit_settings_set_allow_file_access_from_file_urls, false},
    {&cef_browser_settings_t::web_security_disabled, webkit_settings_set_disable_web_security,
     false},
    {&cef_browser_settings_t::image_load_disabled, webkit_settings_set_auto_load_images, true},
    {&cef_browser_settings_t::site_specific_quirks_disabled,
     webkit_settings_set_enable_site_specific_quirks, true},
    {&cef_browser_settings_t::text_area_resize_disabled,
     webkit_settings_set_enable_resizable_text_areas, true},
    {&cef_browser_settings_t::page_cache_disabled, webkit_settings_set_enable_page_cache, true},
    {&cef_browser_settings_t::tab_to_links_disabled, webkit_settings_set_enable_tabs_to_links,
     true},
    {&cef_browser_settings_t::local_storage_disabled,
     webkit_settings_set_enable_html5_local_storage, true},
    {&cef_browser_settings_t::databases_disabled, webkit_settings_set_enable_html5_database, true},
    {&cef_browser_settings_t::webgl_disabled, webkit_settings_set_enable_webgl, true},
    {&cef_browser_settings_t::accelerated_compositing_enabled, SetAcceleratedCompositing, false},
    {&cef_browser_settings_t::accelerated_2d_canvas_disabled,
     webkit_settings_set_enable_2d_canvas_acceleration, true},
    {&cef_browser_settings_t::developer_tools_disabled, webkit_settings_set_enable_developer_extras,
     true},
};

}  // namespace

void ApplyBrowserSettings(WebKitSettings* settings, const CefBrowserSettings& browserSettings) {
  for (const FlagRow& row : FLAG_ROWS) {
    const bool value = browserSettings.*row.field;
    row.setter(settings, (value != row.inverted) ? TRUE : FALSE);
  }
  // Whatever javascript_access_clipboard_disallowed says, scripts get no clipboard access of
  // their own: with it, any script of the page or of a frame in it could read whatever the
  // player last copied, a password for instance. The player's own copy (a key, or a button the
  // player clicks) works without it.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  const CefString encoding(&browserSettings.default_encoding);
  if (!encoding.empty()) {
    webkit_settings_set_default_charset(settings, encoding.ToString().c_str());
  }
}

}  // namespace engine_webkit
