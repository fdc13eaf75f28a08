#pragma once

// Writes one download into a new file in the user's Documents folder. The engine hands the
// bytes over chunk by chunk on its own threads; the handler only copies each chunk into a
// queue there, and every file operation (choosing and reserving the name, writing the queued
// chunks into the companion file, giving the finished file its name, closing) runs as a task on
// the engine's file thread, in posting order (download_file.h). The outcome goes to a
// DownloadListener with the file's full path: success once the file is complete under its final
// name, failure when the handler is released before that, when the file could not be written
// whole, or when the launcher ends the download because it closes.
//
// queueLock guards the queue and is held only to append one chunk or to take the whole queue:
// never during file work or a listener call.

#include <cstdint>
#include <memory>
#include <vector>

#include "download/download_file.h"
#include "download/download_listener.h"
#include "engine/cef_critical_section.h"
#include "engine/cef_download_handler.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

class ClientDownloadHandler final : public CefDownloadHandler, public CefRefCounted {
 public:
  // A handler with no file yet and an empty queue that reports to `listener`, which must not be
  // null, for a download of `suggestedName` whose server announced `expectedLength` bytes (0 for
  // no announcement). MakeDownloadHandler creates it and posts CreateTargetFile before anything
  // else can reach it.
  ClientDownloadHandler(CefRefPtr<DownloadListener> listener, const CefString& suggestedName,
                        std::uint64_t expectedLength);

  // CefDownloadHandler, on the engine's threads.
  // Queues a copy of the chunk and posts a flush to the file thread. A chunk of no bytes (or a
  // negative size, or no data) is ignored. Always returns true: the handler never cancels.
  bool ReceivedData(const void* data, int dataSize) override;
  // Posts FinishDownload to the file thread, after every flush posted before it.
  void Complete() override;

  // The file-thread tasks; they must run only on the file thread, one at a time.
  // Reserves the final name and creates the companion file (DownloadFile::Open).
  void CreateTargetFile();
  // Takes the whole queue at once and writes its chunks in arrival order, then hands them to the
  // system, so a download that pauses has everything that came in its companion; every chunk is
  // freed, written or not.
  void FlushPendingData();
  // Flushes the queue and finishes the file: renamed to its final name and reported as a
  // success, or reported as a failure when it could not be written whole. Without an open file
  // (never created, finished or abandoned already) it does nothing and reports nothing.
  void FinishDownload();

  // The download's file state, shared with the list of running downloads.
  const std::shared_ptr<DownloadFile>& File() const { return file; }

 private:
  // Discards what is still queued. If the file is still open, the download ended without
  // completing: the file thread closes it, keeping its companion, and reports the failure.
  ~ClientDownloadHandler() override;

  const std::shared_ptr<DownloadFile> file;
  // Chunks received and not yet written, oldest first; each holds at least one byte.
  std::vector<std::vector<char>> pendingBuffers;
  CefCriticalSection queueLock;
};

// Ends a download whose handler let go before it finished; posted to the file thread by the
// handler's destructor.
void AbandonDownloadFile(std::shared_ptr<DownloadFile> file);
