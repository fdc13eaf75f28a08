/*
 * Checks how command line switches end up in the browser settings record that a new browser is
 * created with. A test hands its switches to the fixture, which installs them as the global
 * command line, fills the record from it and reads the result back as flag names and two text
 * values. The expected flags come from a table that pairs a switch name with a pointer to its
 * field, so one loop can set or read them in turn. The command line is global state shared between
 * tests, so the fixture clears it after each one.
 */
#include "host/browser_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cef_browser_settings.h"
#include "engine/cef_string.h"
#include "host/engine_command_line.h"
#include "host/engine_settings.h"

namespace {

// Pairs a switch name, written without its leading dashes, with the field it turns on. The tests
// add the dashes when they build a command line.
struct FlagSwitch {
  const char* name;
  // A pointer to member names the field without tying it to one record, so the same table entry
  // reads whichever record it is applied to.
  bool cef_browser_settings_t::*field;
};

// Every flag switch with the field it must set, written out independently of the code's table.
const FlagSwitch FLAG_SWITCHES[] = {
    {"drag-drop-disabled", &cef_browser_settings_t::drag_drop_disabled},
    {"load-drops-disabled", &cef_browser_settings_t::load_drops_disabled},
    {"history-disabled", &cef_browser_settings_t::history_disabled},
    {"remote-fonts-disabled", &cef_browser_settings_t::remote_fonts_disabled},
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

class BrowserSettingsTest : public testing::Test {
 protected:
  // The command line outlives the fixture object, so a test that reads it without setting its own
  // would otherwise see the previous test's switches.
  void TearDown() override { g_commandLine = nullptr; }

  void Fill(const std::vector<std::string>& switches) {
    // The first entry stands where the program name does in an argument list, so the switches
    // under test begin at the second.
    std::vector<std::string> commandLine{"launcher"};
    commandLine.insert(commandLine.end(), switches.begin(), switches.end());
    InitEngineCommandLine(commandLine);
    // Fills the record as it stands, without resetting it first. A test that calls this more than
    // once has to replace the record itself.
    FillBrowserSettings(settings);
  }

  // The names of the flags that are set, so a failure shows which ones are wrong.
  std::vector<std::string> SetFlags() const {
    std::vector<std::string> names;
    // Walking the table puts the names in table order, whatever order the switches were given in,
    // so expected lists must follow the table too.
    for (const FlagSwitch& flag : FLAG_SWITCHES) {
      if (settings.*flag.field) {
        names.push_back(flag.name);
      }
    }
    return names;
  }

  std::string DefaultEncoding() const { return CefString(&settings.default_encoding).ToString(); }
  std::string StyleSheet() const {
    return CefString(&settings.user_style_sheet_location).ToString();
  }

  // GoogleTest builds a new fixture object for each test, so every test starts with a newly
  // constructed record.
  CefBrowserSettings settings;
};

// Guards the table itself: an entry dropped from it would silently leave its switch untested by
// the loops below.
TEST_F(BrowserSettingsTest, ThereAreThirtyEightFlags) {
  EXPECT_EQ(std::size(FLAG_SWITCHES), 38u);
}

TEST_F(BrowserSettingsTest, NoSwitchesLeaveEverythingOff) {
  Fill({});
  EXPECT_EQ(settings.size, 164u);
  EXPECT_TRUE(SetFlags().empty());
  EXPECT_EQ(DefaultEncoding(), "");
  EXPECT_EQ(StyleSheet(), "");
}

TEST_F(BrowserSettingsTest, EachFlagSwitchSetsExactlyItsOwnField) {
  for (const FlagSwitch& flag : FLAG_SWITCHES) {
    SCOPED_TRACE(flag.name);
    // A new record for each round keeps a flag set by an earlier switch from showing up in this
    // one's result.
    settings = CefBrowserSettings();
    Fill({std::string("--") + flag.name});
    // Comparing the whole list, not just the one field, also catches a switch that sets a second
    // flag or the wrong one.
    EXPECT_EQ(SetFlags(), std::vector<std::string>{flag.name});
    EXPECT_EQ(DefaultEncoding(), "");
    EXPECT_EQ(StyleSheet(), "");
  }
}

TEST_F(BrowserSettingsTest, FlagValuesAreIgnored) {
  // The presence of a switch is what counts, so "=false", "=0" and an empty value still turn the
  // flag on. webgl-disabled is given second but expected last, because the names come back in
  // table order.
  Fill({"--javascript-disabled=false", "--webgl-disabled=0", "--plugins-disabled="});
  EXPECT_EQ(SetFlags(), (std::vector<std::string>{"javascript-disabled", "plugins-disabled",
                                                  "webgl-disabled"}));
}

TEST_F(BrowserSettingsTest, TextSwitchesCopyTheirValuesOnly) {
  // The Cyrillic file name shows that text outside ASCII survives the conversion into the record
  // and back. Giving a style sheet location does not turn on user-style-sheet-enabled, which is a
  // flag of its own.
  Fill({"--default-encoding=windows-1251", "--user-style-sheet-location=file:///tmp/Грузия.css"});
  EXPECT_EQ(DefaultEncoding(), "windows-1251");
  EXPECT_EQ(StyleSheet(), "file:///tmp/Грузия.css");
  EXPECT_TRUE(SetFlags().empty());
}

TEST_F(BrowserSettingsTest, EmptyTextValueLeavesTheFieldEmpty) {
  // Covers both ways to give no text: an equals sign with nothing after it, and no equals sign at
  // all.
  Fill({"--default-encoding=", "--user-style-sheet-location"});
  EXPECT_EQ(settings.default_encoding.length, 0u);
  EXPECT_EQ(settings.user_style_sheet_location.length, 0u);
}

TEST_F(BrowserSettingsTest, AllFortySwitchesTogether) {
  // The two text switches and the 38 flags of the table make up the forty.
  std::vector<std::string> switches = {"--default-encoding=utf-8",
                                       "--user-style-sheet-location=a.css"};
  std::vector<std::string> expected;
  for (const FlagSwitch& flag : FLAG_SWITCHES) {
    switches.push_back(std::string("--") + flag.name);
    // Collected in the same pass as the switches, so the expected names are already in the order
    // in which SetFlags reports them.
    expected.push_back(flag.name);
  }
  Fill(switches);
  EXPECT_EQ(SetFlags(), expected);
  EXPECT_EQ(DefaultEncoding(), "utf-8");
  EXPECT_EQ(StyleSheet(), "a.css");
  EXPECT_EQ(settings.size, 164u);
}

TEST_F(BrowserSettingsTest, EngineAndBrowserSwitchesAreIndependent) {
  // The quota and the flag share the prefix "local-storage", so a match on part of a name would
  // show here as a wrong flag or a wrong quota.
  Fill({"--local-storage-quota=100", "--locale=ka", "--local-storage-disabled"});
  EXPECT_EQ(SetFlags(), std::vector<std::string>{"local-storage-disabled"});

  CefSettings engineSettings;
  CefRefPtr<CefApp> app;
  FillEngineSettings(engineSettings, app);
  EXPECT_EQ(engineSettings.local_storage_quota, 100u);

  // Replaces the first command line, so the quota of 100 is gone, and the browser flag alone must
  // leave the engine's quota at 0.
  InitEngineCommandLine({"launcher", "--local-storage-disabled"});
  CefSettings untouched;
  FillEngineSettings(untouched, app);
  EXPECT_EQ(untouched.local_storage_quota, 0u);
}

TEST_F(BrowserSettingsTest, WithoutACommandLineTheRecordIsUnchanged) {
  g_commandLine = nullptr;
  // Both values differ from the defaults, so a fill that reset the record instead of leaving it
  // alone would be noticed.
  settings.javascript_disabled = true;
  // A CefString made from a field's address writes through to that field, which is how
  // DefaultEncoding can read the text back later.
  CefString(&settings.default_encoding) = "kept";
  FillBrowserSettings(settings);
  EXPECT_EQ(SetFlags(), std::vector<std::string>{"javascript-disabled"});
  EXPECT_EQ(DefaultEncoding(), "kept");
}

}  // namespace
