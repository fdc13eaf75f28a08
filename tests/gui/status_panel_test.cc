// The download lines as the desktop backend's status panel really lays them out: what each label
// shows once GTK has given it its width, read from its Pango layout, with "…" where the layout
// cut text out. Only the name may be shortened; the sizes, share and speed always show whole.

#include "platform/status_panel.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/download_notices.h"
#include "host/download_rows.h"
#include "platform/gtk/native_window.h"
#include "platform/platform.h"

namespace {

using namespace platform;

// Runs the main context until `done` holds; false when it did not within five seconds.
template <typename Done>
bool RunUntil(Done done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_TIME_SPAN_SECOND;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// The text a label shows. An ellipsized layout's line holds the text's runs as drawn, the
// ellipsis among them as one run that stands for the whole range it replaced; that run is the
// one whose drawn width differs from the width its range takes in the same text laid out whole.
std::string ShownText(GtkWidget* label) {
  PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
  const std::string text = pango_layout_get_text(layout);
  if (!pango_layout_is_ellipsized(layout)) return text;
  PangoLayout* whole = pango_layout_copy(layout);
  pango_layout_set_ellipsize(whole, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_width(whole, -1);
  std::string shown;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  for (GSList* each = line != nullptr ? line->runs : nullptr; each != nullptr; each = each->next) {
    const auto* run = static_cast<PangoGlyphItem*>(each->data);
    const int start = run->item->offset;
    const int end = start + run->item->length;
    const int last = static_cast<int>(g_utf8_prev_char(text.c_str() + end) - text.c_str());
    int left = 0, right = 0;
    pango_layout_index_to_line_x(whole, start, FALSE, nullptr, &left);
    pango_layout_index_to_line_x(whole, last, TRUE, nullptr, &right);
    const int drawn = pango_glyph_string_get_width(run->glyphs);
    if (std::abs(drawn - (right - left)) > PANGO_SCALE) {
      shown += "…";
    } else {
      shown += text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
  }
  g_object_unref(whole);
  return shown;
}

struct ShownLabel {
  std::string text;
  // Whether all of the label's text lies inside the panel: the label was given at least the
  // width its layout takes, and the panel reaches the label's right edge.
  bool inside = false;
};

// The visible labels of the panel's first row, left to right.
std::vector<ShownLabel> ShownLabels(Window panel) {
  std::vector<ShownLabel> labels;
  GtkWidget* frame = gtk::GetNativeWidget(panel);
  if (frame == nullptr) return labels;
  GtkAllocation panelArea;
  gtk_widget_get_allocation(frame, &panelArea);
  GtkWidget* rows = gtk_bin_get_child(GTK_BIN(frame));
  GList* rowList = gtk_container_get_children(GTK_CONTAINER(rows));
  if (rowList != nullptr) {
    GList* parts = gtk_container_get_children(GTK_CONTAINER(rowList->data));
    for (GList* part = parts; part != nullptr; part = part->next) {
      auto* widget = static_cast<GtkWidget*>(part->data);
      if (!GTK_IS_LABEL(widget) || !gtk_widget_get_visible(widget)) continue;
      GtkAllocation area;
      gtk_widget_get_allocation(widget, &area);
      int width = 0;
      pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(widget)), &width, nullptr);
      int right = 0, top = 0;
      gtk_widget_translate_coordinates(widget, frame, area.width, 0, &right, &top);
      labels.push_back({ShownText(widget), area.width >= width && right <= panelArea.width});
    }
    g_list_free(parts);
  }
  g_list_free(rowList);
  return labels;
}

LRESULT PlainProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

constexpr std::uint64_t MIB = 1u << 20;

struct Case {
  const char* what;
  std::string name;
  std::uint64_t received;
  std::uint64_t total;
  // Bytes that arrive in the second before the line is read; 0 for a line without a speed.
  std::uint64_t perSecond;
  std::string figures;
  // Whether the panel has room for the whole name.
  bool nameWhole;
};

TEST(StatusPanelTest, OnlyTheNameIsShortenedAndTheFiguresShowWhole) {
  ASSERT_TRUE(InitializePlatform());
  WindowClass plain;
  plain.name = "StatusPanelPlain";
  plain.procedure = PlainProc;
  ASSERT_TRUE(RegisterWindowClass(plain));
  const Window top =
      CreateTopLevelWindow("StatusPanelPlain", "panel", 0, 0, 0, 640, 200, NO_WINDOW);
  ASSERT_NE(top, NO_WINDOW);
  ShowWindow(top, ShowCommand::Show);
  const Window panel = CreateStatusPanel(top, 20, 20, DOWNLOAD_PANEL_WIDTH);
  ASSERT_NE(panel, NO_WINDOW);

  const std::string longName =
      "velkaran-client-full-update-2027-01-03-build-48213-linux-x86_64-and-win64.tar.zst";
  const std::string longChinese = "维尔卡兰客户端完整更新包第四十八期高清材质与语音资源合集.zip";
  const std::vector<Case> cases = {
      {"a short name past 10 MB", "patch.bin", 45u * MIB + 820u * 1024, 200 * MIB, 0,
       "45.8 MB / 200.0 MB  22%", true},
      {"a long name past 10 MB", longName, 45u * MIB + 820u * 1024, 200 * MIB, 0,
       "45.8 MB / 200.0 MB  22%", false},
      {"a long name with a speed", longName, 120 * MIB, 200 * MIB, 3 * MIB + 300u * 1024,
       "120.0 MB / 200.0 MB  60%  3.3 MB/s", false},
      {"gigabytes", longName, 1342177280ull, 4294967296ull, 12u * MIB,
       "1.25 GB / 4.00 GB  31%  12.0 MB/s", false},
      {"the widest figures", longName, 1073636966ull, 1073741823ull, 1048371ull,
       "1023.9 MB / 1024.0 MB  99%  1023.8 KB/s", false},
      {"no announced size", longName, 8 * MIB, 0, 0, "8.0 MB", false},
      {"a long Chinese name", longChinese, 512, 2048, 0, "512 B / 2.0 KB  25%", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    DownloadMeter meter;
    DownloadProgress download{1, each.name, "/docs", each.received - each.perSecond, each.total};
    if (each.perSecond > 0) meter.Rows({download}, 1000);
    download.received = each.received;
    SetStatusRows(panel, meter.Rows({download}, 2000));
    // A frame painted after the rows changed has laid them out.
    GtkWidget* frame = gtk::GetNativeWidget(panel);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(frame); })) << "the panel never showed";
    bool painted = false;
    GdkFrameClock* clock = gdk_window_get_frame_clock(gtk_widget_get_window(frame));
    const gulong watch = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    gtk_widget_queue_draw(frame);
    EXPECT_TRUE(RunUntil([&] { return painted; })) << "the panel never drew";
    g_signal_handler_disconnect(clock, watch);
    const std::vector<ShownLabel> labels = ShownLabels(panel);
    ASSERT_EQ(labels.size(), 3u) << "the lead, the name and the figures";
    EXPECT_EQ(labels[0].text, "正在下载");
    EXPECT_TRUE(labels[0].inside);
    EXPECT_EQ(labels[2].text, each.figures) << "the figures are shown whole";
    EXPECT_TRUE(labels[2].inside) << "the figures lie inside the panel";
    const std::string& shown = labels[1].text;
    if (each.nameWhole) {
      EXPECT_EQ(shown, each.name);
    } else {
      // The start and the end of the name stay, with the ellipsis between them.
      const std::size_t cut = shown.find("…");
      ASSERT_NE(cut, std::string::npos) << shown;
      const std::string head = shown.substr(0, cut);
      const std::string tail = shown.substr(cut + std::string("…").size());
      EXPECT_FALSE(head.empty()) << shown;
      EXPECT_FALSE(tail.empty()) << shown;
      EXPECT_EQ(each.name.rfind(head, 0), 0u) << shown;
      EXPECT_TRUE(each.name.ends_with(tail)) << shown;
    }
  }
  DestroyWindow(top);
}

}  // namespace
