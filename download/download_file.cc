#include "download/download_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/platform.h"

namespace {

std::atomic<std::uint64_t> g_nextDownloadId{1};

// The final component of a suggested name, as the naming rule takes it, for showing until the
// name is chosen.
std::string ShownName(const std::string& suggestedName) {
  const std::size_t separator = suggestedName.find_last_of("/\\");
  return separator == std::string::npos ? suggestedName : suggestedName.substr(separator + 1);
}

}  // namespace

DownloadFile::DownloadFile(CefRefPtr<DownloadListener> listener, const std::string& suggestedName,
                           std::uint64_t expectedLength)
    : id(g_nextDownloadId.fetch_add(1)),
      listener(std::move(listener)),
      expectedLength(expectedLength),
      name(ShownName(suggestedName)),
      suggestedName(suggestedName) {}

DownloadFile::~DownloadFile() {
  // Only a file that nobody finished or abandoned can still be open here, and only when the
  // file thread has gone: its bytes stay in the companion.
  if (files.part != nullptr) CloseFiles();
}

void DownloadFile::Open() {
  if (opened) return;
  opened = true;
  const std::string documents = platform::GetDocumentsFolder();
  std::string path;
  if (!documents.empty()) {
    path = ChooseTargetPath(documents, suggestedName, [this](const std::string& candidate) {
      return CreateReservedFiles(candidate, files);
    });
  }
  if (path.empty()) {
    EndTrackedDownload(this, nullptr);
    return;
  }
  finalPath = path;
  std::lock_guard<std::mutex> lock(nameMutex);
  folder = documents;
  name = path.substr(documents.size() + 1);
}

void DownloadFile::Write(const char* data, std::size_t size) {
  if (files.part == nullptr || writeFailed) return;
  if (std::fwrite(data, size, 1, files.part) != 1) {
    std::fprintf(stderr, "velk-launcher: writing the download file %s%s failed: %s\n",
                 finalPath.c_str(), PART_SUFFIX, std::strerror(errno));
    writeFailed = true;
  }
}

void DownloadFile::Flush() {
  if (files.part == nullptr || writeFailed) return;
  if (std::fflush(files.part) != 0) {
    std::fprintf(stderr, "velk-launcher: writing the download file %s%s failed: %s\n",
                 finalPath.c_str(), PART_SUFFIX, std::strerror(errno));
    writeFailed = true;
  }
}

void DownloadFile::Finish() {
  if (files.part == nullptr) return;
  if (std::fclose(std::exchange(files.part, nullptr)) != 0 && !writeFailed) {
    std::fprintf(stderr, "velk-launcher: closing the download file %s%s failed: %s\n",
                 finalPath.c_str(), PART_SUFFIX, std::strerror(errno));
    writeFailed = true;
  }
  // A file that could not be written whole is a failure, never a finished download, and its
  // companion keeps what was written. The move never replaces anything, so the final name holds
  // either nothing of this download or the whole file.
  if (writeFailed) {
    Report(false);
    return;
  }
  if (!GiveFinalName()) {
    std::fprintf(stderr, "velk-launcher: cannot give the download its name %s: %s\n",
                 finalPath.c_str(), std::strerror(errno));
    Report(false);
    return;
  }
  Report(true);
}

bool DownloadFile::GiveFinalName() {
  const std::string partPath = finalPath + PART_SUFFIX;
  if (MovePartToFinalName(partPath, finalPath)) return true;
  if (errno != EEXIST) return false;
  // Another program made a file under the name while the download ran: the download takes the
  // next free name of the rule instead, as it would have at its start.
  std::string documents;
  std::string shown;
  {
    std::lock_guard<std::mutex> lock(nameMutex);
    documents = folder;
    shown = name;
  }
  const std::string moved =
      ChooseTargetPath(documents, shown, [&partPath](const std::string& candidate) {
        if (platform::PathIsTaken(candidate + PART_SUFFIX)) return CandidateResult::TAKEN;
        if (MovePartToFinalName(partPath, candidate)) return CandidateResult::CREATED;
        return errno == EEXIST ? CandidateResult::TAKEN : CandidateResult::REFUSED;
      });
  if (moved.empty()) return false;
  finalPath = moved;
  std::lock_guard<std::mutex> lock(nameMutex);
  name = moved.substr(documents.size() + 1);
  return true;
}

void DownloadFile::Abandon() {
  if (files.part == nullptr) return;
  CloseFiles();
  Report(false);
}

DownloadProgress DownloadFile::Progress() const {
  DownloadProgress progress;
  progress.id = id;
  {
    std::lock_guard<std::mutex> lock(nameMutex);
    progress.name = name;
    progress.folder = folder;
  }
  progress.received = received.load(std::memory_order_relaxed);
  progress.total = expectedLength;
  return progress;
}

void DownloadFile::CloseFiles() {
  if (files.part != nullptr) std::fclose(std::exchange(files.part, nullptr));
}

void DownloadFile::Report(bool succeeded) {
  EndedDownload outcome;
  outcome.id = id;
  outcome.succeeded = succeeded;
  outcome.path = finalPath;
  EndTrackedDownload(this, &outcome);
  if (succeeded) {
    listener->DownloadSucceeded(CefString(finalPath));
  } else {
    listener->DownloadFailed(CefString(finalPath));
  }
}
