#include "download/running_downloads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "download/download_file.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_task.h"
#include "engine/engine.h"

namespace {

std::mutex g_mutex;
std::vector<std::shared_ptr<DownloadFile>> g_running;
std::vector<EndedDownload> g_ended;

// Abandons downloads on the file thread, where their files belong, and says when it has.
class AbandonTask final : public CefTask, public CefRefCounted {
 public:
  explicit AbandonTask(std::vector<std::shared_ptr<DownloadFile>> files)
      : files(std::move(files)) {}
  void Execute(CefThreadId) override {
    for (const std::shared_ptr<DownloadFile>& file : files) file->Abandon();
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    doneChanged.notify_all();
  }

  // Waits until Execute has run, for at most `limit`.
  void Wait(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(doneMutex);
    doneChanged.wait_for(lock, limit, [this] { return done; });
  }

 private:
  const std::vector<std::shared_ptr<DownloadFile>> files;
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool done = false;
};

// Hands the running downloads to one abandoning task on the file thread, or runs it here when
// there is no file thread; none when nothing runs.
CefRefPtr<AbandonTask> StartAbandoning() {
  std::vector<std::shared_ptr<DownloadFile>> abandoned;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    abandoned.swap(g_running);
  }
  if (abandoned.empty()) return nullptr;
  CefRefPtr<AbandonTask> task = new AbandonTask(abandoned);
  // Without a file thread no other thread touches the files any more, so they are ended here.
  if (!CefPostTask(TID_FILE, task.get())) task->Execute(TID_FILE);
  return task;
}

}  // namespace

void TrackDownload(const std::shared_ptr<DownloadFile>& file) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_running.push_back(file);
}

void EndTrackedDownload(const DownloadFile* file, const EndedDownload* outcome) {
  std::shared_ptr<DownloadFile> ended;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The match is by address. A file that AbandonRunningDownloads has already taken out is not
    // found, yet its outcome is still recorded below.
    const auto found = std::find_if(g_running.begin(), g_running.end(),
                                    [file](const auto& running) { return running.get() == file; });
    if (found != g_running.end()) {
      // Moving the reference out first keeps erase from destroying the file under the lock.
      ended = std::move(*found);
      g_running.erase(found);
    }
    if (outcome != nullptr) g_ended.push_back(*outcome);
  }
  // The last reference may go here, outside the lock.
}

std::vector<DownloadProgress> RunningDownloads() {
  std::vector<std::shared_ptr<DownloadFile>> running;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The copied references keep each file alive while its progress is read, even if it ends
    // meanwhile.
    running = g_running;
  }
  std::vector<DownloadProgress> progress;
  progress.reserve(running.size());
  for (const std::shared_ptr<DownloadFile>& file : running) progress.push_back(file->Progress());
  return progress;
}

bool AnyDownloadRunning() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return !g_running.empty();
}

std::vector<EndedDownload> TakeEndedDownloads() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return std::exchange(g_ended, {});
}

void AbandonRunningDownloads() {
  StartAbandoning();
}

void AbandonRunningDownloadsAndWait(std::chrono::milliseconds limit) {
  if (CefRefPtr<AbandonTask> task = StartAbandoning()) task->Wait(limit);
}
