/*
 * Refuses data by default: a handler that does not override the chunk callback cancels its
 * download at the first chunk.
 */
#include "engine/cef_download_handler.h"

bool CefDownloadHandler::ReceivedData(const void*, int) {
  return false;
}

void CefDownloadHandler::Complete() {}
