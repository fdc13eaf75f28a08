#pragma once

// Told how a download ended. A download handler calls it from whichever thread ends the
// download (its file thread on success, the releasing thread on failure), so an implementation
// must accept calls from any thread.

#include "engine/cef_base.h"
#include "engine/cef_string.h"

class DownloadListener : public virtual CefBase {
 public:
  // The download is complete; `path` is the full path of the file written.
  virtual void DownloadSucceeded(const CefString& path) = 0;

  // The download ended without completing; `path` is the full path of the partial file.
  virtual void DownloadFailed(const CefString& path) = 0;
};
