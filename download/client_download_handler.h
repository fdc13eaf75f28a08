#pragma once

// Writes one download into a new file in the user's Documents folder. The engine hands the
// bytes over chunk by chunk on its own threads; the handler only copies each chunk into a
// queue there, and every file operation (choosing and creating the file, writing the queued
// chunks, closing) runs as a task on the engine's file thread, in posting order. The outcome
// goes to a DownloadListener with the file's full path: success once the file is complete and
// closed, failure when the handler is released with the file still open, or when the file could
// not be written whole.
//
// queueLock guards the queue and the replacement of targetName, and is held only to append one
// chunk, to take the whole queue, or to replace the name: never during file work or a listener
// call. outputFile and writeFailed belong to the file thread; the destructor reads them only
// after every task that held a reference has run.

#include <cstdio>
#include <vector>

#include "download/download_listener.h"
#include "engine/cef_critical_section.h"
#include "engine/cef_download_handler.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

class ClientDownloadHandler final : public CefDownloadHandler, public CefRefCounted {
 public:
  // A handler with no file yet and an empty queue that reports to `listener`, which must not be
  // null, and keeps a copy of `suggestedName`. MakeDownloadHandler creates it and posts
  // CreateTargetFile before anything else can reach it.
  ClientDownloadHandler(CefRefPtr<DownloadListener> listener, const CefString& suggestedName);

  // CefDownloadHandler, on the engine's threads.
  // Queues a copy of the chunk and posts a flush to the file thread. A chunk of no bytes (or a
  // negative size, or no data) is ignored. Always returns true: the handler never cancels.
  bool ReceivedData(const void* data, int dataSize) override;
  // Posts FinishDownload to the file thread, after every flush posted before it.
  void Complete() override;

  // The file-thread tasks; they must run only on the file thread, one at a time.
  // Creates the target file in the Documents folder under the first free name and stores the
  // file's full path as targetName. Without a Documents folder, or when the name is refused,
  // there is no file: chunks are then dropped unwritten and nothing is ever reported. Does
  // nothing when a file is already open.
  void CreateTargetFile();
  // Takes the whole queue at once and writes its chunks in arrival order while the file is open
  // and no write has failed; every chunk is freed, written or not.
  void FlushPendingData();
  // With the file open: flushes the queue, closes the file and reports success, or failure when
  // a write or the close failed. Without an open file (never created, or already finished) it
  // does nothing and reports nothing.
  void FinishDownload();

 private:
  // Discards what is still queued. If the file is still open, the download ended without
  // completing: the close is posted to the file thread and failure is reported with the path.
  ~ClientDownloadHandler() override;

  CefRefPtr<DownloadListener> listener;
  // The suggested name until CreateTargetFile replaces it with the file's full path.
  CefString targetName;
  std::FILE* outputFile = nullptr;
  // Chunks received and not yet written, oldest first; each holds at least one byte.
  std::vector<std::vector<char>> pendingBuffers;
  // Set once a write or the close fails; later chunks are not written, so the file never has a
  // hole in it, and the outcome is failure.
  bool writeFailed = false;
  CefCriticalSection queueLock;
};

// Closes a file that its handler left open; posted to the file thread by the destructor.
void CloseLeftoverFile(std::FILE* file);
