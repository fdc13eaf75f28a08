#include "engine/webkit/drag_watch.h"

#include <webkit2/webkit2.h>

#include <string>

#include "engine/event_objects.h"

namespace engine_webkit {
namespace {

constexpr const char* URI_LIST_TARGET = "text/uri-list";

// Interned atoms are equal exactly when their names are, so comparing the values is enough.
bool Offers(GdkDragContext* context, const char* target) {
  const GdkAtom atom = gdk_atom_intern(target, FALSE);
  for (GList* item = gdk_drag_context_list_targets(context); item != nullptr; item = item->next) {
    if (GDK_POINTER_TO_ATOM(item->data) == atom) return true;
  }
  return false;
}

// The extension of the last path segment of `address`, with its dot, or empty.
std::string ExtensionOf(const std::string& address) {
  // Parsing keeps a query or fragment out of the extension; an address that doesn't parse is
  // searched as it stands. The path "/a/photo.tar.gz" gives ".gz", while "/a/.profile" and "/a/"
  // give nothing.
  g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  const std::string path = uri != nullptr ? g_uri_get_path(uri) : address;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

}  // namespace

DragWatch::DragWatch(GtkWidget* view, Rules rules, Question onDragStart, Question onDragEnter)
    : view(view),
      rules(rules),
      onDragStart(std::move(onDragStart)),
      onDragEnter(std::move(onDragEnter)) {
  signals.Connect(view, "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
  signals.Connect(view, "drag-begin", G_CALLBACK(OnDragBegin), this);
  signals.Connect(view, "drag-motion", G_CALLBACK(OnDragMotion), this);
  signals.Connect(view, "drag-drop", G_CALLBACK(OnDragDrop), this);
  signals.Connect(view, "drag-data-received", G_CALLBACK(OnDragDataReceived), this);
}

DragWatch::~DragWatch() = default;

// GDK numbers its action bits differently, so each is translated by itself: copy with move gives 1
// + 16 = 17. Other GDK actions, such as ask, are dropped.
CefDragOperationsMask DragWatch::MaskOf(GdkDragAction actions) {
  CefDragOperationsMask mask = 0;
  if (actions & GDK_ACTION_COPY) mask |= 1;
  if (actions & GDK_ACTION_LINK) mask |= 2;
  if (actions & GDK_ACTION_PRIVATE) mask |= 8;
  if (actions & GDK_ACTION_MOVE) mask |= 16;
  return mask;
}

void DragWatch::OnMouseTarget(GtkWidget*, GObject* hit, guint, gpointer data) {
  auto* self = static_cast<DragWatch*>(data);
  WebKitHitTestResult* result = WEBKIT_HIT_TEST_RESULT(hit);
  const char* link = webkit_hit_test_result_get_link_uri(result);
  const char* image = webkit_hit_test_result_get_image_uri(result);
  // A null address becomes empty, so moving off a link or image clears what an earlier move
  // recorded.
  self->hoveredLink = link != nullptr ? link : "";
  self->hoveredImage = image != nullptr ? image : "";
}

namespace {

// Cancels a drag once GTK has finished starting it. Cancelling from inside drag-begin, while
// GTK is still setting the drag up, leaves GTK's drag state broken, and the next drag out of
// the page then reaches no target at all.
void CancelDragLater(GdkDragContext* context) {
  // The extra reference keeps the context alive until the idle callback has run; GLib then
  // releases it through g_object_unref.
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer drag) -> gboolean {
        gtk_drag_cancel(GDK_DRAG_CONTEXT(drag));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(context), g_object_unref);
}

}  // namespace

void DragWatch::OnDragBegin(GtkWidget*, GdkDragContext* context, gpointer data) {
  auto* self = static_cast<DragWatch*>(data);
  if (self->rules.dragDropDisabled) {
    CancelDragLater(context);
    return;
  }
  engine_events::DragSnapshot::Contents contents;
  contents.linkUrl = self->hoveredLink;
  if (!self->hoveredImage.empty()) {
    contents.isFile = true;
    contents.fileExtension = ExtensionOf(self->hoveredImage);
  }
  if (self->onDragStart(new engine_events::DragSnapshot(std::move(contents)),
                        MaskOf(gdk_drag_context_get_actions(context)))) {
    CancelDragLater(context);
  }
}

gboolean DragWatch::OnDragMotion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                                 gpointer data) {
  auto* self = static_cast<DragWatch*>(data);
  // A drag of the page's own content over the page is not a drag coming in.
  if (gtk_drag_get_source_widget(context) == widget) return FALSE;
  if (self->rules.dragDropDisabled) {
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
  }
  if (self->entering.get() != context) {
    self->entering = GObjectPtr<GdkDragContext>::Sink(context);
    self->entry = Entry::Pending;
    if (Offers(context, URI_LIST_TARGET)) {
      gtk_drag_get_data(widget, context, gdk_atom_intern(URI_LIST_TARGET, FALSE), time);
    } else {
      self->Decide(context, new engine_events::DragSnapshot({}));
    }
  }
  if (self->entry == Entry::Accepted) return FALSE;
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean DragWatch::OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                               gpointer data) {
  auto* self = static_cast<DragWatch*>(data);
  if (gtk_drag_get_source_widget(context) == widget) return FALSE;
  // A drop that comes before the answer is refused as well, since only Accepted lets it through.
  if (!self->rules.dragDropDisabled && self->entering.get() == context &&
      self->entry == Entry::Accepted) {
    return FALSE;
  }
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

void DragWatch::OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                   GtkSelectionData* selection, guint, guint, gpointer data) {
  auto* self = static_cast<DragWatch*>(data);
  if (self->entering.get() != context || self->entry != Entry::Pending) return;
  // This is the answer to the binding's own request; WebKit did not ask and must not see it.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  engine_events::DragSnapshot::Contents contents;
  g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
  if (uris != nullptr && uris[0] != nullptr) {
    const std::string first = uris[0];
    if (g_str_has_prefix(first.c_str(), "file:")) {
      contents.isFile = true;
      contents.fileExtension = ExtensionOf(first);
    } else {
      contents.linkUrl = first;
    }
  }
  self->Decide(context, new engine_events::DragSnapshot(std::move(contents)));
}

void DragWatch::Decide(GdkDragContext* context, CefRefPtr<CefDragData> data) {
  // The rule comes before the client: a link or file it refuses never reaches onDragEnter.
  bool refuse = rules.loadDropsDisabled && (data->IsLink() || data->IsFile());
  if (!refuse) refuse = onDragEnter(data, MaskOf(gdk_drag_context_get_actions(context)));
  entry = refuse ? Entry::Refused : Entry::Accepted;
}

}  // namespace engine_webkit
