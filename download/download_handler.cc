#include "download/download_handler.h"

#include "download/client_download_handler.h"
#include "engine/cef_runnable_method.h"
#include "engine/engine.h"

CefRefPtr<CefDownloadHandler> MakeDownloadHandler(CefRefPtr<DownloadListener> listener,
                                                  const CefString& suggestedName) {
  CefRefPtr<ClientDownloadHandler> handler = new ClientDownloadHandler(listener, suggestedName);
  CefPostTask(TID_FILE,
              new CefRunnableMethod(handler.get(), &ClientDownloadHandler::CreateTargetFile));
  return handler;
}
