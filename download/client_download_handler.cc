#include "download/client_download_handler.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "download/exclusive_file.h"
#include "download/target_path.h"
#include "engine/cef_runnable_function.h"
#include "engine/cef_runnable_method.h"
#include "engine/cef_scoped_lock.h"
#include "engine/engine.h"
#include "platform/platform.h"

ClientDownloadHandler::ClientDownloadHandler(CefRefPtr<DownloadListener> listener,
                                             const CefString& suggestedName)
    : listener(std::move(listener)), targetName(suggestedName) {}

ClientDownloadHandler::~ClientDownloadHandler() {
  pendingBuffers.clear();
  if (outputFile == nullptr) return;
  // Even the last close runs on the file thread, after every write posted before it.
  CefPostTask(TID_FILE, new CefRunnableFunction(&CloseLeftoverFile, outputFile));
  listener->DownloadFailed(targetName);
}

bool ClientDownloadHandler::ReceivedData(const void* data, int dataSize) {
  if (data == nullptr || dataSize <= 0) return true;
  const char* bytes = static_cast<const char*>(data);
  std::vector<char> buffer(bytes, bytes + dataSize);
  {
    CefScopedLock lock(queueLock);
    pendingBuffers.push_back(std::move(buffer));
  }
  CefPostTask(TID_FILE, new CefRunnableMethod(this, &ClientDownloadHandler::FlushPendingData));
  return true;
}

void ClientDownloadHandler::Complete() {
  CefPostTask(TID_FILE, new CefRunnableMethod(this, &ClientDownloadHandler::FinishDownload));
}

void ClientDownloadHandler::CreateTargetFile() {
  if (outputFile != nullptr) return;
  const std::string folder = platform::GetDocumentsFolder();
  if (folder.empty()) return;
  // targetName changes only on this thread, so reading it needs no lock.
  const std::string suggestedName = targetName.ToString();
  std::FILE* created = nullptr;
  const std::string path = ChooseTargetPath(
      folder, suggestedName,
      [&created](const std::string& candidate) { return CreateExclusiveFile(candidate, created); });
  if (path.empty()) return;
  {
    CefScopedLock lock(queueLock);
    targetName = CefString(path);
  }
  outputFile = created;
}

void ClientDownloadHandler::FlushPendingData() {
  std::vector<std::vector<char>> taken;
  {
    CefScopedLock lock(queueLock);
    taken.swap(pendingBuffers);
  }
  for (std::vector<char>& buffer : taken) {
    if (outputFile != nullptr && !writeFailed &&
        std::fwrite(buffer.data(), buffer.size(), 1, outputFile) != 1) {
      std::fprintf(stderr, "velk-launcher: writing the download file %s failed: %s\n",
                   targetName.ToString().c_str(), std::strerror(errno));
      writeFailed = true;
    }
    // Each chunk is freed as soon as it is done with, so a long batch does not hold them all.
    std::vector<char>().swap(buffer);
  }
}

void ClientDownloadHandler::FinishDownload() {
  if (outputFile == nullptr) return;
  FlushPendingData();
  if (std::fclose(std::exchange(outputFile, nullptr)) != 0 && !writeFailed) {
    std::fprintf(stderr, "velk-launcher: closing the download file %s failed: %s\n",
                 targetName.ToString().c_str(), std::strerror(errno));
    writeFailed = true;
  }
  // A file that could not be written whole is reported as failed, never as a finished download.
  if (writeFailed) {
    listener->DownloadFailed(targetName);
  } else {
    listener->DownloadSucceeded(targetName);
  }
}

void CloseLeftoverFile(std::FILE* file) {
  std::fclose(file);
}
