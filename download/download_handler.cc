/*
 * Builds a download's handler, lists its file state as running and queues the creation of its
 * file.
 */
#include "download/download_handler.h"

#include "download/client_download_handler.h"
#include "download/running_downloads.h"
#include "engine/cef_runnable_method.h"
#include "engine/engine.h"

CefRefPtr<CefDownloadHandler> MakeDownloadHandler(CefRefPtr<DownloadListener> listener,
                                                  const CefString& suggestedName,
                                                  std::uint64_t expectedLength) {
  CefRefPtr<ClientDownloadHandler> handler =
      new ClientDownloadHandler(listener, suggestedName, expectedLength);
  // Must come before the post, because CreateTargetFile ends the tracking itself when no file can
  // be created.
  TrackDownload(handler->File());
  CefPostTask(TID_FILE,
              new CefRunnableMethod(handler.get(), &ClientDownloadHandler::CreateTargetFile));
  return handler;
}
