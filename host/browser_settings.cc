/*
 * Reads the browser switches through one table that pairs a switch name with a pointer to the
 * record member it sets. FillBrowserSettings walks the table and hands each row to a visitor, and
 * the member's type decides whether the switch's presence or its value is stored. The command line
 * comes from g_commandLine, so InitEngineCommandLine has to run first for anything to be filled. A
 * further switch of either kind needs only a new table row.
 */
#include "host/browser_settings.h"

#include <variant>

#include "engine/cef_string.h"
#include "host/engine_command_line.h"

namespace {

// A field that a switch sets: a flag set by the switch's presence or a text field that takes
// its value.
using BrowserSettingsField =
    std::variant<bool cef_browser_settings_t::*, cef_string_t cef_browser_settings_t::*>;

// The name is what HasSwitch and GetSwitchValue receive, so it is written without leading dashes.
struct BrowserSwitch {
  const char* name;
  // A pointer to member names a place in the record's layout, not in one object, so the constant
  // table serves whichever record is passed in. Its type also selects the variant's alternative,
  // so a row needs no separate tag, and a member of a third type would not compile here.
  BrowserSettingsField field;
};

// Every browser switch, in the order of the record's fields.
const BrowserSwitch BROWSER_SWITCHES[] = {
    {"drag-drop-disabled", &cef_browser_settings_t::drag_drop_disabled},
    {"load-drops-disabled", &cef_browser_settings_t::load_drops_disabled},
    {"history-disabled", &cef_browser_settings_t::history_disabled},
    {"remote-fonts-disabled", &cef_browser_settings_t::remote_fonts_disabled},
    {"default-encoding", &cef_browser_settings_t::default_encoding},
    {"encoding-detector-enabled", &cef_browser_settings_t::encoding_detector_enabled},
    {"javascript-disabled", &cef_browser_settings_t::javascript_disabled},
    {"javascript-open-windows-disallowed",
     &cef_browser_settings_t::javascript_open_windows_disallowed},
    {"javascript-close-windows-disallowed",
     &cef_browser_settings_t::javascript_close_windows_disallowed},
    {"javascript-access-clipboard-disallowed",
     &cef_browser_settings_t::javascript_access_clipboard_disallowed},
    {"dom-paste-disabled", &cef_browser_settings_t::dom_paste_disabled},
    {"caret-browsing-enabled", &cef_browser_settings_t::caret_browsing_enabled},
    {"java-disabled", &cef_browser_settings_t::java_disabled},
    {"plugins-disabled", &cef_browser_settings_t::plugins_disabled},
    {"universal-access-from-file-urls-allowed",
     &cef_browser_settings_t::universal_access_from_file_urls_allowed},
    {"file-access-from-file-urls-allowed",
     &cef_browser_settings_t::file_access_from_file_urls_allowed},
    {"web-security-disabled", &cef_browser_settings_t::web_security_disabled},
    {"xss-auditor-enabled", &cef_browser_settings_t::xss_auditor_enabled},
    {"image-load-disabled", &cef_browser_settings_t::image_load_disabled},
    {"shrink-standalone-images-to-fit", &cef_browser_settings_t::shrink_standalone_images_to_fit},
    {"site-specific-quirks-disabled", &cef_browser_settings_t::site_specific_quirks_disabled},
    {"text-area-resize-disabled", &cef_browser_settings_t::text_area_resize_disabled},
    {"page-cache-disabled", &cef_browser_settings_t::page_cache_disabled},
    {"tab-to-links-disabled", &cef_browser_settings_t::tab_to_links_disabled},
    {"hyperlink-auditing-disabled", &cef_browser_settings_t::hyperlink_auditing_disabled},
    {"user-style-sheet-enabled", &cef_browser_settings_t::user_style_sheet_enabled},
    {"user-style-sheet-location", &cef_browser_settings_t::user_style_sheet_location},
    {"author-and-user-styles-disabled", &cef_browser_settings_t::author_and_user_styles_disabled},
    {"local-storage-disabled", &cef_browser_settings_t::local_storage_disabled},
    {"databases-disabled", &cef_browser_settings_t::databases_disabled},
    {"application-cache-disabled", &cef_browser_settings_t::application_cache_disabled},
    {"webgl-disabled", &cef_browser_settings_t::webgl_disabled},
    {"accelerated-compositing-enabled", &cef_browser_settings_t::accelerated_compositing_enabled},
    {"threaded-compositing-enabled", &cef_browser_settings_t::threaded_compositing_enabled},
    {"accelerated-layers-disabled", &cef_browser_settings_t::accelerated_layers_disabled},
    {"accelerated-video-disabled", &cef_browser_settings_t::accelerated_video_disabled},
    {"accelerated-2d-canvas-disabled", &cef_browser_settings_t::accelerated_2d_canvas_disabled},
    {"accelerated-drawing-disabled", &cef_browser_settings_t::accelerated_drawing_disabled},
    {"accelerated-plugins-disabled", &cef_browser_settings_t::accelerated_plugins_disabled},
    {"developer-tools-disabled", &cef_browser_settings_t::developer_tools_disabled},
};

// Sets one field from its switch; the overloads pick the rule by the field's type.
struct FieldFromSwitch {
  // Refers to the caller's record, so writes land there directly; the visitor is a temporary that
  // lives only for one std::visit call.
  CefBrowserSettings& settings;
  const char* name;

  void operator()(bool cef_browser_settings_t::*flag) const {
    // Assigns false as well as true: a record that arrives with `history_disabled` set leaves with
    // it cleared when "history-disabled" is absent.
    settings.*flag = g_commandLine->HasSwitch(name);
  }
  void operator()(cef_string_t cef_browser_settings_t::*text) const {
    // The CefString built on the field's address attaches to that field, so assigning to this
    // temporary writes into the record itself. An absent switch yields an empty value, which
    // replaces whatever text the field held.
    CefString(&(settings.*text)) = g_commandLine->GetSwitchValue(name);
  }
};

}  // namespace

void FillBrowserSettings(CefBrowserSettings& settings) {
  // The visitor dereferences g_commandLine without a test of its own, so this check must stay
  // ahead of the loop.
  if (!g_commandLine) {
    return;
  }
  for (const BrowserSwitch& row : BROWSER_SWITCHES) {
    // The row for "default-encoding" holds a string member and reaches the text overload, while
    // "java-disabled" holds a bool member and reaches the flag overload.
    std::visit(FieldFromSwitch{settings, row.name}, row.field);
  }
}
