// Modal dialogs on GTK 3: a GtkWindow built from a dialog description, run in a nested loop of
// the main context until its procedure ends it.

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/message_box.h"
#include "platform/core/window_system.h"
#include "platform/gtk/native_window.h"
#include "platform/gtk/window_table.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The 52 letters whose mean width is the dialog font's average character width, as dialog units
// customarily measure it.
constexpr const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A dialog's base units: its font's average character width and height, in pixels.
struct BaseUnits {
  int x = 0;
  int y = 0;
};

struct RunningDialog {
  Window handle = NO_WINDOW;
  bool ended = false;
  LRESULT result = 0;
};

// Dialogs that DialogBox is running, innermost last.
std::vector<RunningDialog*> g_runningDialogs;

BaseUnits MeasureBaseUnits(GtkWidget* widget, const PangoFontDescription* font) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, ALPHABET);
  pango_layout_set_font_description(layout, font);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  PangoFontMetrics* metrics =
      pango_context_get_metrics(pango_layout_get_context(layout), font, nullptr);
  BaseUnits base;
  // Rounded to the nearest pixel, as the customary measure does.
  base.x = (width / 26 + 1) / 2;
  base.y = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) +
                        pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  return base;
}

// Dialog units to pixels, rounded to the nearest pixel.
int PixelsX(int units, BaseUnits base) {
  return (units * base.x + 2) / 4;
}
int PixelsY(int units, BaseUnits base) {
  return (units * base.y + 4) / 8;
}

// Every control carries the dialog font itself, because the theme may set fonts on inner nodes
// (a button's label) that would not inherit it from the window.
void ApplyFont(GtkWidget* widget, GtkCssProvider* provider) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_BIN(widget)) {
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) ApplyFont(child, provider);
  }
}

GtkCssProvider* NewFontProvider(const std::string& fontFamily, int fontPoints) {
  std::string family;
  for (char c : fontFamily) {
    if (c == '"' || c == '\\') family += '\\';
    family += c;
  }
  const std::string css =
      "* { font-family: \"" + family + "\"; font-size: " + std::to_string(fontPoints) + "pt; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  GError* error = nullptr;
  if (!gtk_css_provider_load_from_data(provider, css.c_str(), -1, &error)) {
    std::fprintf(stderr, "velk-launcher: the dialog font %s is not usable: %s\n",
                 fontFamily.c_str(), error != nullptr ? error->message : "");
    g_clear_error(&error);
  }
  return provider;
}

gpointer HandleData(Window window) {
  return reinterpret_cast<gpointer>(window);
}
Window HandleFrom(gpointer data) {
  return reinterpret_cast<Window>(data);
}

void SendCommand(Window dialog, std::uint16_t command) {
  SendMessage(dialog, WM_COMMAND, MakeCommandParam(command, 0), 0);
}

constexpr const char* COMMAND_KEY = "velk-command";
constexpr const char* DEFAULT_ID_KEY = "velk-default-id";
// A message box's text, which Ctrl+C copies.
constexpr const char* MESSAGE_TEXT_KEY = "velk-message-text";

void OnButtonClicked(GtkButton* button, gpointer data) {
  SendCommand(HandleFrom(data), static_cast<std::uint16_t>(GPOINTER_TO_UINT(
                                    g_object_get_data(G_OBJECT(button), COMMAND_KEY))));
}

gboolean OnDialogKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      SendCommand(HandleFrom(data), static_cast<std::uint16_t>(GPOINTER_TO_UINT(
                                        g_object_get_data(G_OBJECT(widget), DEFAULT_ID_KEY))));
      return TRUE;
    case GDK_KEY_Escape:
      SendCommand(HandleFrom(data), IDCANCEL);
      return TRUE;
    case GDK_KEY_c:
    case GDK_KEY_C:
      // Ctrl+C copies a message's whole text, so a player can pass it on exactly.
      if ((event->state & GDK_CONTROL_MASK) != 0) {
        if (const auto* text = static_cast<const std::string*>(
                g_object_get_data(G_OBJECT(widget), MESSAGE_TEXT_KEY))) {
          gtk_clipboard_set_text(gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD),
                                 text->c_str(), -1);
          return TRUE;
        }
      }
      return FALSE;
    default:
      return FALSE;
  }
}

gboolean OnDialogDelete(GtkWidget*, GdkEvent*, gpointer data) {
  SendCommand(HandleFrom(data), IDCANCEL);
  return TRUE;
}

// A dialog's window: captioned, of fixed size, modal, kept out of the taskbar, and centred over its
// owner when there is one.
GtkWidget* NewDialogWindow(const std::string& caption, Window owner) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, caption.c_str());
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_modal(window, TRUE);
  // A plain window reads as a frame to assistive technologies; this one is a dialog, named by its
  // caption.
  atk_object_set_role(gtk_widget_get_accessible(widget), ATK_ROLE_DIALOG);
  GtkWidget* ownerWidget = gtk::GetNativeWidget(owner);
  if (ownerWidget != nullptr && GTK_IS_WINDOW(ownerWidget)) {
    gtk_window_set_transient_for(window, GTK_WINDOW(ownerWidget));
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  return widget;
}

// Runs a made and adopted dialog window: its keys and close request give commands, its procedure
// gets WM_INITDIALOG, and a nested loop of the main context runs until the procedure ends it, it
// is destroyed or the quit message arrives. Returns what DialogBox returns.
LRESULT RunDialogWindow(GtkWidget* widget, Window handle, GtkWidget* defaultButton,
                        std::uint16_t defaultId, LPARAM parameter) {
  const gpointer data = HandleData(handle);
  g_object_set_data(G_OBJECT(widget), DEFAULT_ID_KEY, GUINT_TO_POINTER(defaultId));
  g_signal_connect(widget, "key-press-event", G_CALLBACK(OnDialogKeyPress), data);
  g_signal_connect(widget, "delete-event", G_CALLBACK(OnDialogDelete), data);

  RunningDialog running;
  running.handle = handle;
  g_runningDialogs.push_back(&running);
  if (SendMessage(handle, WM_INITDIALOG, 0, parameter) != 0 && defaultButton != nullptr) {
    gtk_widget_grab_focus(defaultButton);
  }
  if (IsWindow(handle) && !running.ended) {
    gtk_widget_show_all(widget);
    gtk_window_present(GTK_WINDOW(widget));
  }
  // The nested loop keeps every source of the main context running: posted messages, drawing,
  // the engine's callbacks. The dialog's modality holds back input to the other windows.
  while (!running.ended && IsWindow(handle) && !gtk::QuitMessageArrived()) {
    g_main_context_iteration(nullptr, TRUE);
  }
  g_runningDialogs.erase(std::find(g_runningDialogs.begin(), g_runningDialogs.end(), &running));
  if (IsWindow(handle)) DestroyWindow(handle);
  return running.ended ? running.result : 0;
}

// A message box's text wraps at this many characters, which keeps a long path on a few lines.
constexpr int MESSAGE_WIDTH_CHARS = 44;
// Its margins and the gap between the text and the button, in pixels.
constexpr int MESSAGE_MARGIN = 18;
constexpr int MESSAGE_SPACING = 14;
// Its button's least width, in pixels.
constexpr int MESSAGE_BUTTON_WIDTH = 80;

// A dialog's text, which a screen reader reads with its name when the dialog opens: it reads a
// dialog's loose labels only when they are longer than a few words, and Chinese text has no
// spaces to count words by, so the description carries the text itself.
void SetDialogDescription(GtkWidget* dialog, const std::string& text) {
  if (!text.empty()) atk_object_set_description(gtk_widget_get_accessible(dialog), text.c_str());
}

void FreeText(gpointer text) {
  delete static_cast<std::string*>(text);
}

}  // namespace

namespace gtk {

Window AdoptDialogWindow(GtkWidget* gtkWindow, Window owner, DialogProc procedure) {
  const Window handle = AdoptTopLevelWindow(gtkWindow);
  WindowObject* dialog = Find(handle);
  if (dialog == nullptr) return NO_WINDOW;
  dialog->dialogProcedure = procedure;
  if (procedure != nullptr) dialog->kind = core::WindowKind::Dialog;
  core::LinkOwner(dialog, owner);
  return handle;
}

}  // namespace gtk

LRESULT MessageBox(const MessageBoxTemplate& messageTemplate, Window owner) {
  GtkWidget* widget = NewDialogWindow(messageTemplate.caption, owner);
  const Window handle = gtk::AdoptDialogWindow(widget, owner, core::MessageBoxProcedure);
  if (handle == NO_WINDOW) {
    gtk_widget_destroy(widget);
    return -1;
  }
  GtkCssProvider* provider =
      NewFontProvider(messageTemplate.fontFamily, messageTemplate.fontPoints);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, MESSAGE_SPACING);
  gtk_container_set_border_width(GTK_CONTAINER(box), MESSAGE_MARGIN);
  gtk_container_add(GTK_CONTAINER(widget), box);

  GtkWidget* label = gtk_label_new(messageTemplate.text.c_str());
  GtkLabel* text = GTK_LABEL(label);
  gtk_label_set_line_wrap(text, TRUE);
  // A path has no spaces to break at, so a line may also break between characters.
  gtk_label_set_line_wrap_mode(text, PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(text, MESSAGE_WIDTH_CHARS);
  gtk_label_set_width_chars(text, MESSAGE_WIDTH_CHARS / 2);
  gtk_label_set_selectable(text, TRUE);
  gtk_label_set_xalign(text, 0.0f);
  ApplyFont(label, provider);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);

  GtkWidget* button = gtk_button_new_with_label(messageTemplate.buttonText.c_str());
  g_object_set_data(G_OBJECT(button), COMMAND_KEY, GUINT_TO_POINTER(IDOK));
  g_signal_connect(button, "clicked", G_CALLBACK(OnButtonClicked), HandleData(handle));
  gtk_widget_set_can_default(button, TRUE);
  gtk_window_set_default(GTK_WINDOW(widget), button);
  gtk_widget_set_halign(button, GTK_ALIGN_END);
  gtk_widget_set_size_request(button, MESSAGE_BUTTON_WIDTH, -1);
  ApplyFont(button, provider);
  gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  g_object_unref(provider);

  g_object_set_data_full(G_OBJECT(widget), MESSAGE_TEXT_KEY, new std::string(messageTemplate.text),
                         FreeText);
  SetDialogDescription(widget, messageTemplate.text);
  return RunDialogWindow(widget, handle, button, IDOK, 0);
}

LRESULT DialogBox(const DialogTemplate& dialogTemplate, Window owner, DialogProc procedure,
                  LPARAM parameter) {
  if (procedure == nullptr) return -1;
  GtkWidget* widget = NewDialogWindow(dialogTemplate.caption, owner);
  GtkWindow* window = GTK_WINDOW(widget);

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, dialogTemplate.fontFamily.c_str());
  pango_font_description_set_size(font, dialogTemplate.fontPoints * PANGO_SCALE);
  const BaseUnits base = MeasureBaseUnits(widget, font);
  pango_font_description_free(font);
  GtkCssProvider* provider = NewFontProvider(dialogTemplate.fontFamily, dialogTemplate.fontPoints);

  const Window handle = gtk::AdoptDialogWindow(widget, owner, procedure);
  if (handle == NO_WINDOW) {
    g_object_unref(provider);
    gtk_widget_destroy(widget);
    return -1;
  }
  const gpointer data = HandleData(handle);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, PixelsX(dialogTemplate.width, base),
                              PixelsY(dialogTemplate.height, base));
  gtk_container_add(GTK_CONTAINER(widget), fixed);
  GtkWidget* defaultButton = nullptr;
  std::uint16_t defaultId = IDOK;
  std::string description;
  for (const DialogControl& control : dialogTemplate.controls) {
    GtkWidget* controlWidget = nullptr;
    switch (control.kind) {
      case DialogControl::Kind::StaticText:
        if (!description.empty()) description += "\n";
        description += control.text;
        controlWidget = gtk_label_new(control.text.c_str());
        gtk_label_set_xalign(GTK_LABEL(controlWidget), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(controlWidget), 0.0f);
        break;
      case DialogControl::Kind::DefaultButton:
        controlWidget = gtk_button_new_with_label(control.text.c_str());
        g_object_set_data(G_OBJECT(controlWidget), COMMAND_KEY, GUINT_TO_POINTER(control.id));
        g_signal_connect(controlWidget, "clicked", G_CALLBACK(OnButtonClicked), data);
        gtk_widget_set_can_default(controlWidget, TRUE);
        gtk_window_set_default(window, controlWidget);
        if (defaultButton == nullptr) {
          defaultButton = controlWidget;
          defaultId = control.id;
        }
        break;
      case DialogControl::Kind::Button:
        controlWidget = gtk_button_new_with_label(control.text.c_str());
        g_object_set_data(G_OBJECT(controlWidget), COMMAND_KEY, GUINT_TO_POINTER(control.id));
        g_signal_connect(controlWidget, "clicked", G_CALLBACK(OnButtonClicked), data);
        break;
    }
    ApplyFont(controlWidget, provider);
    gtk_widget_set_size_request(controlWidget, PixelsX(control.width, base),
                                PixelsY(control.height, base));
    gtk_fixed_put(GTK_FIXED(fixed), controlWidget, PixelsX(control.x, base),
                  PixelsY(control.y, base));
  }
  g_object_unref(provider);
  SetDialogDescription(widget, description);
  return RunDialogWindow(widget, handle, defaultButton, defaultId, parameter);
}

void EndDialog(Window dialog, LRESULT result) {
  for (RunningDialog* running : g_runningDialogs) {
    if (running->handle == dialog && !running->ended) {
      running->ended = true;
      running->result = result;
    }
  }
}

}  // namespace platform
