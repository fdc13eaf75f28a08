/*
 * Judges drags by their kind; only an outgoing file also has its extension read, dot included.
 */
#include "client/drag_rules.h"

#include <string>

bool CancelsDragOut(CefDragData& dragData) {
  if (!dragData.IsFile()) return false;
  const std::string extension = dragData.GetFileExtension().ToString();
  return extension == ".png" || extension == ".jpg" || extension == ".gif";
}

bool CancelsDragIn(CefDragData& dragData) {
  return dragData.IsLink();
}
