#pragma once

// The per-browser settings record, read by the engine when it creates a browser. Every field
// except `size` is named after the browser switch that sets it, with hyphens turned into
// underscores: a flag is true when its switch is present, and a text field holds its switch's
// value. What each flag changes inside the browser is the engine's.

#include <cstdint>

#include "engine/cef_string_types.h"
#include "engine/cef_struct_base.h"

extern "C" {

struct cef_browser_settings_t {
  // The size of the record as the engine's interface defines it: always 164.
  std::uint32_t size;
  bool drag_drop_disabled;
  bool load_drops_disabled;
  bool history_disabled;
  bool remote_fonts_disabled;
  cef_string_t default_encoding;
  bool encoding_detector_enabled;
  bool javascript_disabled;
  bool javascript_open_windows_disallowed;
  bool javascript_close_windows_disallowed;
  bool javascript_access_clipboard_disallowed;
  bool dom_paste_disabled;
  bool caret_browsing_enabled;
  bool java_disabled;
  bool plugins_disabled;
  bool universal_access_from_file_urls_allowed;
  bool file_access_from_file_urls_allowed;
  bool web_security_disabled;
  bool xss_auditor_enabled;
  bool image_load_disabled;
  bool shrink_standalone_images_to_fit;
  bool site_specific_quirks_disabled;
  bool text_area_resize_disabled;
  bool page_cache_disabled;
  bool tab_to_links_disabled;
  bool hyperlink_auditing_disabled;
  bool user_style_sheet_enabled;
  cef_string_t user_style_sheet_location;
  bool author_and_user_styles_disabled;
  bool local_storage_disabled;
  bool databases_disabled;
  bool application_cache_disabled;
  bool webgl_disabled;
  bool accelerated_compositing_enabled;
  bool threaded_compositing_enabled;
  bool accelerated_layers_disabled;
  bool accelerated_video_disabled;
  bool accelerated_2d_canvas_disabled;
  bool accelerated_drawing_disabled;
  bool accelerated_plugins_disabled;
  bool developer_tools_disabled;
};

}  // extern "C"

struct CefBrowserSettingsTraits {
  using struct_type = cef_browser_settings_t;

  // The size value that the engine's interface defines for this record.
  static constexpr std::uint32_t SIZE_VALUE = 164;

  // Sets the size value; everything else of a new record is zero.
  static void Init(struct_type& record) { record.size = SIZE_VALUE; }

  static constexpr cef_string_t struct_type::*STRING_FIELDS[] = {
      &struct_type::default_encoding,
      &struct_type::user_style_sheet_location,
  };
};

using CefBrowserSettings = CefStructBase<CefBrowserSettingsTraits>;
