#pragma once

// Drags into and out of a browser's view, as far as GTK lets the binding see them.
//
// Out of the page: WebKit starts the drag itself; the binding sees it begin (drag-begin) but not
// its data, which WebKit hands over only when a drop target asks. What is dragged is therefore
// taken from WebKit's last hit test under the pointer: an image counts as a file with the
// extension of the image's address, a link as a link. The drag is cancelled when the handler
// asks or when drag and drop is disabled.
//
// Into the page: at the first motion of a drag that comes from elsewhere, the binding fetches the
// drag's address list itself, before WebKit sees the drag, and asks the handler. Until the answer
// the drag is held (no action offered); a refused drag is refused at every later motion and at
// the drop, and an accepted one goes on to WebKit unchanged. A drag that offers no address list
// (plain text, say) is asked about at once, as neither link nor file.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "engine/cef_drag_data.h"
#include "engine/cef_drag_handler.h"
#include "engine/cef_ref_ptr.h"
#include "engine/webkit/gobject_ptr.h"

namespace engine_webkit {

class DragWatch {
 public:
  struct Rules {
    // Refuses every drag in and cancels every drag out.
    bool dragDropDisabled = false;
    // Refuses drops that carry a link or a file, which WebKit would load as a navigation.
    bool loadDropsDisabled = false;
  };
  // Asks the client about a drag; true cancels (out) or refuses (in) it.
  using Question = std::function<bool(CefRefPtr<CefDragData>, CefDragOperationsMask)>;

  // Watches the drags of `view`, which must outlive this object or be destroyed after it.
  DragWatch(GtkWidget* view, Rules rules, Question onDragStart, Question onDragEnter);
  DragWatch(const DragWatch&) = delete;
  DragWatch& operator=(const DragWatch&) = delete;

  // Disconnects from the view.
  ~DragWatch();

  // The drag operations as the handlers' mask: copy 1, link 2, private 8, move 16.
  static CefDragOperationsMask MaskOf(GdkDragAction actions);

 private:
  enum class Entry { Pending, Accepted, Refused };

  static void OnMouseTarget(GtkWidget*, GObject* hit, guint, gpointer self);
  static void OnDragBegin(GtkWidget*, GdkDragContext* context, gpointer self);
  static gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                               gpointer self);
  static gboolean OnDragDrop(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                             gpointer self);
  static void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint,
                                 GtkSelectionData* data, guint, guint time, gpointer self);

  // Asks about a drag entering with `contents` and records the answer.
  void Decide(GdkDragContext* context, CefRefPtr<CefDragData> data);

  GtkWidget* const view;
  const Rules rules;
  const Question onDragStart;
  const Question onDragEnter;
  SignalConnections signals;
  // What the pointer was over last: a link's address and an image's address.
  std::string hoveredLink;
  std::string hoveredImage;
  // The drag coming in, and how far it has been decided.
  GObjectPtr<GdkDragContext> entering;
  Entry entry = Entry::Pending;
};

}  // namespace engine_webkit
