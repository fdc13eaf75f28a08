#pragma once

// Told how a download ended. A download handler calls it on the engine's file thread, or on the
// main thread when the launcher ends its downloads after the file thread has gone, so an
// implementation must accept calls from any thread.

#include "engine/cef_base.h"
#include "engine/cef_string.h"

class DownloadListener : public virtual CefBase {
 public:
  // The download is complete; `path` is the full path of the file written.
  virtual void DownloadSucceeded(const CefString& path) = 0;

  // The download ended without completing; `path` is the full path the file would have had.
  // Nothing is under that name; the bytes that arrived are in `path` + PART_SUFFIX.
  virtual void DownloadFailed(const CefString& path) = 0;
};
