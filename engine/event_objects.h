#pragma once

// The small objects that a binding's events hand to the client's handlers: the frame an event
// concerns, the request of a navigation, and what a drag carries. Each is a snapshot taken when
// the event happens, so a handler that keeps one sees the values of that moment, from any thread.
// Every binding makes them the same way, so they are the interface layer's.

#include <string>
#include <utility>

#include "engine/cef_drag_data.h"
#include "engine/cef_frame.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_request.h"
#include "engine/cef_string.h"

namespace engine_events {

class FrameSnapshot final : public CefFrame, public CefRefCounted {
 public:
  // A frame whose document is at `url`; `main` says whether it is the page's top-level frame.
  FrameSnapshot(std::string url, bool main) : url(std::move(url)), main(main) {}

  // The address given at construction.
  CefString GetURL() override { return CefString(url); }

  // Whether the frame is the top-level one.
  bool IsMain() override { return main; }

 private:
  const std::string url;
  const bool main;
};

class RequestSnapshot final : public CefRequest, public CefRefCounted {
 public:
  // A request for `url`.
  explicit RequestSnapshot(std::string url) : url(std::move(url)) {}

  // The address given at construction.
  CefString GetURL() override { return CefString(url); }

 private:
  const std::string url;
};

class DragSnapshot final : public CefDragData, public CefRefCounted {
 public:
  struct Contents {
    // The address of the dragged link, or empty.
    std::string linkUrl;
    // True when a file (a local file, or an image of the page) is dragged.
    bool isFile = false;
    // The file's extension with its leading dot, or empty.
    std::string fileExtension;
  };

  explicit DragSnapshot(Contents contents) : contents(std::move(contents)) {}

  // True when the drag carries a link.
  bool IsLink() override { return !contents.linkUrl.empty(); }

  // True when the drag carries a file.
  bool IsFile() override { return contents.isFile; }

  // The file's extension with its leading dot, or empty.
  CefString GetFileExtension() override { return CefString(contents.fileExtension); }

  // The link's address, or empty.
  CefString GetLinkURL() override { return CefString(contents.linkUrl); }

 private:
  const Contents contents;
};

}  // namespace engine_events
