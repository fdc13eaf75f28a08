#include "download/client_download_handler.h"

#include <string>
#include <utility>

#include "engine/cef_runnable_function.h"
#include "engine/cef_runnable_method.h"
#include "engine/cef_scoped_lock.h"
#include "engine/engine.h"

ClientDownloadHandler::ClientDownloadHandler(CefRefPtr<DownloadListener> listener,
                                             const CefString& suggestedName,
                                             std::uint64_t expectedLength)
    : file(std::make_shared<DownloadFile>(std::move(listener), suggestedName.ToString(),
                                          expectedLength)) {}

ClientDownloadHandler::~ClientDownloadHandler() {
  pendingBuffers.clear();
  // Even the last step runs on the file thread, after every write posted before it; a download
  // that finished, never had a file or was abandoned already is left as it is there.
  CefPostTask(TID_FILE, new CefRunnableFunction(&AbandonDownloadFile, file));
}

bool ClientDownloadHandler::ReceivedData(const void* data, int dataSize) {
  if (data == nullptr || dataSize <= 0) return true;
  const char* bytes = static_cast<const char*>(data);
  std::vector<char> buffer(bytes, bytes + dataSize);
  {
    CefScopedLock lock(queueLock);
    pendingBuffers.push_back(std::move(buffer));
  }
  file->CountReceived(static_cast<std::size_t>(dataSize));
  CefPostTask(TID_FILE, new CefRunnableMethod(this, &ClientDownloadHandler::FlushPendingData));
  return true;
}

void ClientDownloadHandler::Complete() {
  CefPostTask(TID_FILE, new CefRunnableMethod(this, &ClientDownloadHandler::FinishDownload));
}

void ClientDownloadHandler::CreateTargetFile() {
  file->Open();
}

void ClientDownloadHandler::FlushPendingData() {
  std::vector<std::vector<char>> taken;
  {
    CefScopedLock lock(queueLock);
    taken.swap(pendingBuffers);
  }
  for (std::vector<char>& buffer : taken) {
    file->Write(buffer.data(), buffer.size());
    // Each chunk is freed as soon as it is done with, so a long batch does not hold them all.
    std::vector<char>().swap(buffer);
  }
  // The stream's buffer would otherwise keep the last few KiB of a download that pauses (a
  // server that holds the rest, a slow network) out of the companion until the next chunk,
  // and lose them to an end of the process that closes nothing, such as SIGKILL or a crash.
  file->Flush();
}

void ClientDownloadHandler::FinishDownload() {
  FlushPendingData();
  file->Finish();
}

void AbandonDownloadFile(std::shared_ptr<DownloadFile> file) {
  file->Abandon();
}
