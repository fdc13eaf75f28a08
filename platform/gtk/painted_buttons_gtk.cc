// Painted buttons on GTK 3: each is a widget without a window of its own, placed in the
// top-level window's GtkFixed over the button's picture. Having no window, it never receives
// pointer events, so clicks keep reaching the top-level window and its procedure. It can take the
// keyboard focus, so GTK's own Tab and Shift+Tab move through it beside the window's other
// children, and its accessible object is a push button with one action, which assistive
// technologies read over AT-SPI.

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include "platform/gtk/native_window.h"
#include "platform/platform.h"

namespace {

struct VelkPaintedButton {
  GtkWidget parent;
  platform::Window window;
  std::uint16_t id;
  // The time of the player's last key or button press when the button got the focus.
  guint32 focusedAt;
};
struct VelkPaintedButtonClass {
  GtkWidgetClass parentClass;
};

struct VelkPaintedButtonAccessible {
  GtkWidgetAccessible parent;
};
struct VelkPaintedButtonAccessibleClass {
  GtkWidgetAccessibleClass parentClass;
};

GType velk_painted_button_get_type();
GType velk_painted_button_accessible_get_type();
void velk_painted_button_accessible_action_init(AtkActionIface* iface);

G_DEFINE_TYPE(VelkPaintedButton, velk_painted_button, GTK_TYPE_WIDGET)
G_DEFINE_TYPE_WITH_CODE(VelkPaintedButtonAccessible, velk_painted_button_accessible,
                        GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION,
                                              velk_painted_button_accessible_action_init))

VelkPaintedButton* AsPaintedButton(GtkWidget* widget) {
  return G_TYPE_CHECK_INSTANCE_TYPE(widget, velk_painted_button_get_type())
             ? reinterpret_cast<VelkPaintedButton*>(widget)
             : nullptr;
}

void Notify(VelkPaintedButton* button, std::uint16_t code) {
  platform::PostMessage(button->window, platform::WM_COMMAND,
                        platform::MakeCommandParam(button->id, code), 0);
}

// The widget that had the keyboard focus of the window before the one that has it now, while it
// lives.
GtkWidget* g_previousFocus = nullptr;

void ForgetPreviousFocus() {
  if (g_previousFocus != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(g_previousFocus),
                                 reinterpret_cast<gpointer*>(&g_previousFocus));
    g_previousFocus = nullptr;
  }
}

// Runs before the window's focus changes to `next`.
void OnFocusChanging(GtkWindow* window, GtkWidget* next, gpointer) {
  GtkWidget* current = gtk_window_get_focus(window);
  if (current == nullptr || current == next) return;
  ForgetPreviousFocus();
  g_previousFocus = current;
  g_object_add_weak_pointer(G_OBJECT(g_previousFocus),
                            reinterpret_cast<gpointer*>(&g_previousFocus));
}

// The time of the player's last key or button press, as the X server stamped it.
guint32 LastUserTime(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  return GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_user_time(display) : 0;
}

gboolean OnPaintedButtonKeyPress(GtkWidget* widget, GdkEventKey* event) {
  VelkPaintedButton* button = AsPaintedButton(widget);
  switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      // A page that runs out of focusable elements hands the focus on to the window itself, and
      // then gives the same Tab back to the window as one it did not handle. That press has
      // already moved the focus here; acting on it again would skip this button. The press goes
      // back to the widget that gave it back, which waits for it to come round once more and
      // would otherwise take its next key for it.
      if (event->time != GDK_CURRENT_TIME && button->focusedAt != 0 &&
          event->time <= button->focusedAt) {
        if (g_previousFocus != nullptr && AsPaintedButton(g_previousFocus) == nullptr &&
            gtk_widget_get_toplevel(g_previousFocus) == gtk_widget_get_toplevel(widget)) {
          gtk_widget_event(g_previousFocus, reinterpret_cast<GdkEvent*>(event));
        }
        return TRUE;
      }
      break;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      Notify(button, platform::BN_CLICKED);
      return TRUE;
    default:
      break;
  }
  return GTK_WIDGET_CLASS(velk_painted_button_parent_class)->key_press_event(widget, event);
}

// GTK hands a widget focus events only while its top-level window has the desktop's focus, so
// these say whether the button is the focus a player is using now.
gboolean OnPaintedButtonFocusIn(GtkWidget* widget, GdkEventFocus* event) {
  AsPaintedButton(widget)->focusedAt = LastUserTime(widget);
  Notify(AsPaintedButton(widget), platform::BN_SETFOCUS);
  return GTK_WIDGET_CLASS(velk_painted_button_parent_class)->focus_in_event(widget, event);
}

gboolean OnPaintedButtonFocusOut(GtkWidget* widget, GdkEventFocus* event) {
  Notify(AsPaintedButton(widget), platform::BN_KILLFOCUS);
  return GTK_WIDGET_CLASS(velk_painted_button_parent_class)->focus_out_event(widget, event);
}

void velk_painted_button_class_init(VelkPaintedButtonClass* buttonClass) {
  GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(buttonClass);
  widgetClass->key_press_event = OnPaintedButtonKeyPress;
  widgetClass->focus_in_event = OnPaintedButtonFocusIn;
  widgetClass->focus_out_event = OnPaintedButtonFocusOut;
  gtk_widget_class_set_accessible_type(widgetClass, velk_painted_button_accessible_get_type());
  gtk_widget_class_set_accessible_role(widgetClass, ATK_ROLE_PUSH_BUTTON);
}

void velk_painted_button_init(VelkPaintedButton* button) {
  button->window = platform::NO_WINDOW;
  button->id = 0;
  button->focusedAt = 0;
  gtk_widget_set_has_window(GTK_WIDGET(button), FALSE);
  gtk_widget_set_can_focus(GTK_WIDGET(button), TRUE);
}

void velk_painted_button_accessible_class_init(VelkPaintedButtonAccessibleClass*) {}
void velk_painted_button_accessible_init(VelkPaintedButtonAccessible*) {}

// The action answers at once and the click is posted, because the assistive technology waits for
// the answer, and what the click starts (a dialog, say) may take a while.
gboolean DoPaintedButtonAction(AtkAction* action, gint index) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
  VelkPaintedButton* button = widget != nullptr ? AsPaintedButton(widget) : nullptr;
  if (index != 0 || button == nullptr || !gtk_widget_is_sensitive(widget) ||
      !gtk_widget_get_visible(widget)) {
    return FALSE;
  }
  Notify(button, platform::BN_CLICKED);
  return TRUE;
}

gint CountPaintedButtonActions(AtkAction*) {
  return 1;
}

const gchar* NamePaintedButtonAction(AtkAction*, gint index) {
  return index == 0 ? "click" : nullptr;
}

const gchar* LocalizePaintedButtonAction(AtkAction*, gint index) {
  return index == 0 ? "按下" : nullptr;
}

const gchar* BindPaintedButtonAction(AtkAction*, gint index) {
  return index == 0 ? "Return" : nullptr;
}

void velk_painted_button_accessible_action_init(AtkActionIface* iface) {
  iface->do_action = DoPaintedButtonAction;
  iface->get_n_actions = CountPaintedButtonActions;
  iface->get_name = NamePaintedButtonAction;
  iface->get_localized_name = LocalizePaintedButtonAction;
  iface->get_keybinding = BindPaintedButtonAction;
}

constexpr const char* DECLINES_FIRST_FOCUS_KEY = "velk-painted-buttons-decline-first-focus";

// A top-level window that shows without a focus gives it to its first focusable child. A painted
// button declines it, so the window's own content (the page) takes the focus as it would without
// painted buttons, and no focus ring shows before the player asks for one.
void OnTopLevelShown(GtkWidget* widget, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus != nullptr && AsPaintedButton(focus) != nullptr) gtk_window_set_focus(window, nullptr);
}

}  // namespace

namespace platform {

void SetPaintedButtons(Window window, const std::vector<PaintedButton>& buttons) {
  GtkWidget* topLevel = gtk::GetNativeWidget(window);
  if (topLevel == nullptr || !GTK_IS_WINDOW(topLevel)) return;
  GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(topLevel));
  if (fixed == nullptr || !GTK_IS_FIXED(fixed)) return;

  GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
  for (GList* child = children; child != nullptr; child = child->next) {
    if (AsPaintedButton(GTK_WIDGET(child->data)) != nullptr) {
      gtk_widget_destroy(GTK_WIDGET(child->data));
    }
  }
  g_list_free(children);

  for (const PaintedButton& description : buttons) {
    GtkWidget* widget = GTK_WIDGET(g_object_new(velk_painted_button_get_type(), nullptr));
    VelkPaintedButton* button = AsPaintedButton(widget);
    button->window = window;
    button->id = description.id;
    atk_object_set_name(gtk_widget_get_accessible(widget), description.name.c_str());
    gtk_widget_set_size_request(widget, description.rect.Width(), description.rect.Height());
    gtk_fixed_put(GTK_FIXED(fixed), widget, description.rect.left, description.rect.top);
    gtk_widget_show(widget);
  }

  if (g_object_get_data(G_OBJECT(topLevel), DECLINES_FIRST_FOCUS_KEY) == nullptr) {
    g_object_set_data(G_OBJECT(topLevel), DECLINES_FIRST_FOCUS_KEY, GINT_TO_POINTER(1));
    // The first runs after the window's own show handler, which chooses that first focus. The
    // handlers live as long as the window and hold nothing but a weak pointer.
    g_signal_connect_after(topLevel, "show", G_CALLBACK(OnTopLevelShown), nullptr);
    g_signal_connect(topLevel, "set-focus", G_CALLBACK(OnFocusChanging), nullptr);
  }
}

}  // namespace platform
