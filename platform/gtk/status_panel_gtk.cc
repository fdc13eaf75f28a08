// The status panel on GTK 3: a child window holding one horizontal box per row (a label, a
// progress bar, a button), styled in the skin's dark and gold.

#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/native_window.h"
#include "platform/status_panel.h"

namespace platform {
namespace {

// Ties a panel's record to its frame widget: CreateStatusPanel stores it under this key and
// FindPanel reads it back, so callers need to keep only the window handle.
constexpr const char* PANEL_KEY = "velk-status-panel";
constexpr const char* COMMAND_KEY = "velk-command";

// The skin's night blue behind gold text, with a thin gold bar; opaque, because the panel lies
// on the host window's key colour.
constexpr const char* PANEL_CSS = R"css(
.velk-status { background-color: #0e101c; border: 1px solid #8a6d3b;
  padding: 2px 6px; }
.velk-status label { color: #e8c98a; font-size: 12px; }
.velk-status progressbar trough { min-height: 6px; min-width: 80px; background-color: #2a2c3a;
  border: none; }
.velk-status progressbar progress { min-height: 6px; background-color: #d9a93f; border: none; }
.velk-status button { color: #1a1410; background-image: none; background-color: #d9b36a;
  border: 1px solid #8a6d3b; padding: 0 8px; min-height: 16px; font-size: 12px; }
.velk-status button label { color: #1a1410; }
)css";

struct RowWidgets {
  GtkWidget* box = nullptr;
  GtkWidget* lead = nullptr;
  GtkWidget* label = nullptr;
  GtkWidget* figures = nullptr;
  GtkWidget* bar = nullptr;
  GtkWidget* button = nullptr;
};

// Position and width stay as given at creation; only the height follows the rows. The entries of
// rows stand in the same order as the boxes in rowsBox.
struct Panel {
  Window parent = NO_WINDOW;
  Window handle = NO_WINDOW;
  int x = 0;
  int y = 0;
  int width = 0;
  GtkWidget* rowsBox = nullptr;
  std::vector<RowWidgets> rows;
};

// The command is read at click time, because FillRow may have given the button a new one since the
// handler was connected. Only its low 16 bits are posted, so 65537 would arrive as 1.
void OnButtonClicked(GtkButton* button, gpointer data) {
  const auto* panel = static_cast<Panel*>(data);
  const auto command = static_cast<std::uint16_t>(
      GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), COMMAND_KEY)));
  PostMessage(panel->parent, WM_COMMAND, MakeCommandParam(command, 0), 0);
}

RowWidgets MakeRow(Panel* panel) {
  RowWidgets row;
  row.box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_size_request(row.box, -1, STATUS_ROW_HEIGHT);
  // Only the middle label gives way when the row is narrow; the lead and the figures ask for
  // their whole width.
  row.lead = gtk_label_new("");
  row.label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(row.label), 0.0f);
  gtk_label_set_ellipsize(GTK_LABEL(row.label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_widget_set_hexpand(row.label, TRUE);
  row.figures = gtk_label_new("");
  row.bar = gtk_progress_bar_new();
  // Narrow enough (the theme's own minimum, 150 pixels in Adwaita, is lowered in PANEL_CSS) that
  // the widest figures ("1023.9 MB / 1024.0 MB  99%  1023.8 KB/s") leave some of the name.
  gtk_widget_set_size_request(row.bar, 80, -1);
  gtk_widget_set_valign(row.bar, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(row.box), row.lead, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row.box), row.label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row.box), row.figures, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row.box), row.bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(panel->rowsBox), row.box, FALSE, FALSE, 0);
  gtk_widget_show(row.box);
  gtk_widget_show(row.label);
  return row;
}

// The row's button exists only while the row has one to offer: a hidden button still reaches
// assistive technologies, unnamed and off screen.
void FillButton(Panel* panel, RowWidgets& row, const StatusRow& status) {
  if (status.buttonText.empty()) {
    if (row.button != nullptr) gtk_widget_destroy(row.button);
    row.button = nullptr;
    return;
  }
  if (row.button == nullptr) {
    row.button = gtk_button_new_with_label("");
    gtk_widget_set_valign(row.button, GTK_ALIGN_CENTER);
    g_signal_connect(row.button, "clicked", G_CALLBACK(OnButtonClicked), panel);
    gtk_box_pack_start(GTK_BOX(row.box), row.button, FALSE, FALSE, 0);
    gtk_widget_show(row.button);
  }
  gtk_button_set_label(GTK_BUTTON(row.button), status.buttonText.c_str());
  g_object_set_data(G_OBJECT(row.button), COMMAND_KEY, GUINT_TO_POINTER(status.buttonCommand));
}

void FillRow(Panel* panel, RowWidgets& row, const StatusRow& status) {
  gtk_label_set_text(GTK_LABEL(row.lead), status.lead.c_str());
  gtk_widget_set_visible(row.lead, !status.lead.empty());
  gtk_label_set_text(GTK_LABEL(row.label), status.text.c_str());
  gtk_label_set_text(GTK_LABEL(row.figures), status.figures.c_str());
  gtk_widget_set_visible(row.figures, !status.figures.empty());
  gtk_widget_set_visible(row.bar, status.percent >= 0);
  if (status.percent >= 0) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row.bar),
                                  (status.percent > 100 ? 100 : status.percent) / 100.0);
  }
  // A screen reader reads the bar's share with the name of what it measures.
  atk_object_set_name(gtk_widget_get_accessible(row.bar), status.text.c_str());
  FillButton(panel, row, status);
}

// Gives null for a window without a native widget or without a panel record; SetStatusRows then
// does nothing.
Panel* FindPanel(Window window) {
  GtkWidget* widget = gtk::GetNativeWidget(window);
  return widget != nullptr ? static_cast<Panel*>(g_object_get_data(G_OBJECT(widget), PANEL_KEY))
                           : nullptr;
}

}  // namespace

Window CreateStatusPanel(Window parent, int x, int y, int width) {
  GtkWidget* frame = gtk_event_box_new();
  GtkStyleContext* style = gtk_widget_get_style_context(frame);
  gtk_style_context_add_class(style, "velk-status");
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, PANEL_CSS, -1, nullptr);
  // Added to the screen because a provider on the frame's own style context would not reach the
  // labels, bars and buttons inside it. The .velk-status selectors keep the rules to panels.
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(frame),
                                            GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  auto* panel = new Panel;
  panel->parent = parent;
  panel->x = x;
  panel->y = y;
  panel->width = width;
  panel->rowsBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(frame), panel->rowsBox);
  gtk_widget_show(panel->rowsBox);
  // The panel's record lives as long as its widget.
  g_object_set_data_full(G_OBJECT(frame), PANEL_KEY, panel,
                         [](gpointer data) { delete static_cast<Panel*>(data); });
  panel->handle = gtk::CreateChildWindow(parent, frame, x, y, width, STATUS_ROW_HEIGHT, false);
  if (panel->handle == NO_WINDOW) {
    // A new widget has only a floating reference. Sinking it makes an ordinary one for the unref
    // to drop, which frees the frame and, through its data, the record; panel must not be used
    // after that.
    g_object_ref_sink(frame);
    g_object_unref(frame);
    return NO_WINDOW;
  }
  return panel->handle;
}

void SetStatusRows(Window window, const std::vector<StatusRow>& rows) {
  Panel* panel = FindPanel(window);
  if (panel == nullptr) return;
  while (panel->rows.size() > rows.size()) {
    gtk_widget_destroy(panel->rows.back().box);
    panel->rows.pop_back();
  }
  while (panel->rows.size() < rows.size()) panel->rows.push_back(MakeRow(panel));
  for (std::size_t i = 0; i < rows.size(); ++i) FillRow(panel, panel->rows[i], rows[i]);
  if (rows.empty()) {
    ShowWindow(window, ShowCommand::Hide);
    return;
  }
  // Two pixels of border and padding above and below the rows.
  const int height = static_cast<int>(rows.size()) * STATUS_ROW_HEIGHT + 6;
  MoveWindow(window, panel->x, panel->y, panel->width, height);
  ShowWindow(window, ShowCommand::Show);
}

}  // namespace platform
