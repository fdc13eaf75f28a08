#pragma once

// Receives one download's bytes. The engine hands the data over chunk by chunk, in order, and
// then signals the end. It calls these on its own threads.

#include "engine/cef_base.h"

class CefDownloadHandler : public virtual CefBase {
 public:
  // Called for each chunk of `dataSize` bytes at `data`, which is valid only during the call.
  // Returning false cancels the download; the default returns false.
  virtual bool ReceivedData(const void* data, int dataSize);

  // Called once after the last chunk has been delivered. The default does nothing.
  virtual void Complete();
};
