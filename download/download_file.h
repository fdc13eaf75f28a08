#pragma once

// The file side of one download: choosing and reserving its final name in the Documents folder,
// writing its bytes into the companion `<final>.part`, and at the end either renaming the
// companion over the reservation (success) or removing the reservation and keeping only the
// companion with the bytes that arrived (failure). Whatever happens, no file under the final name
// can pass for a complete download before it is one. The outcome goes to the listener once,
// after running_downloads.h has recorded it.
//
// The file operations run only on the engine's file thread, one at a time; the progress counters
// and the name may be read from any thread.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "download/download_listener.h"
#include "download/exclusive_file.h"
#include "download/running_downloads.h"
#include "engine/cef_ref_ptr.h"

class DownloadFile {
 public:
  // A download with no file yet that reports to `listener` (not null); `expectedLength` is the
  // length the server announced, 0 for none.
  DownloadFile(CefRefPtr<DownloadListener> listener, const std::string& suggestedName,
               std::uint64_t expectedLength);
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  ~DownloadFile();

  // File thread. Reserves the first free name of the naming rule in the Documents folder and
  // creates its companion. Without a Documents folder, or when a name is refused, there is no
  // file: writes are then dropped, nothing is ever reported, and the download stops counting as
  // running. Does nothing once it has run.
  void Open();
  // File thread. Appends `size` bytes to the companion while it is open and no write has failed.
  void Write(const char* data, std::size_t size);
  // File thread. With the file open: closes the companion and, when every write succeeded,
  // renames it to the final name and reports success; otherwise ends as Abandon does. Without an
  // open file it does nothing.
  void Finish();
  // File thread. With the file open: closes the companion, removes the reservation and reports
  // failure with the final path. Without an open file it does nothing.
  void Abandon();

  // Any thread. Counts bytes that the engine handed over.
  void CountReceived(std::size_t size) { received.fetch_add(size, std::memory_order_relaxed); }
  // Any thread.
  DownloadProgress Progress() const;
  // Any thread.
  std::uint64_t Id() const { return id; }

 private:
  // Closes both files without removing anything.
  void CloseFiles();
  // Records the outcome and tells the listener; the file is closed by then.
  void Report(bool succeeded);

  const std::uint64_t id;
  const CefRefPtr<DownloadListener> listener;
  const std::uint64_t expectedLength;
  std::atomic<std::uint64_t> received{0};
  // Guards the name and folder, which Open replaces.
  mutable std::mutex nameMutex;
  std::string name;
  std::string folder;
  // The rest belongs to the file thread.
  std::string suggestedName;
  std::string finalPath;
  ReservedFiles files;
  bool opened = false;
  bool writeFailed = false;
};
