#pragma once

// The file side of one download: choosing its final name in the Documents folder and reserving
// it with the companion `<final>.part`, writing its bytes there, and at the end either moving
// the companion to the final name (success; the next free name when another program took it
// meanwhile) or keeping the companion with the bytes that arrived (failure). Nothing is ever
// created under the final name before the download is complete, so whatever ends the launcher
// no file there can pass for a complete download. The outcome goes to the listener once,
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
  // The bytes may wait in the stream's buffer until Flush.
  void Write(const char* data, std::size_t size);
  // File thread. Hands what Write buffered to the system while the companion is open and no
  // write has failed, so the companion holds every byte written so far for any reader, and keeps
  // it whatever ends the process afterwards (a power cut aside: nothing is synced to the disk).
  // A failure counts as a failed write.
  void Flush();
  // File thread. With the file open: closes the companion and, when every write succeeded,
  // moves it to the final name and reports success; otherwise reports failure as Abandon does.
  // Without an open file it does nothing.
  void Finish();
  // File thread. With the file open: closes the companion, which keeps what was written, and
  // reports failure with the final path. Without an open file it does nothing.
  void Abandon();

  // Any thread. Counts bytes that the engine handed over.
  void CountReceived(std::size_t size) { received.fetch_add(size, std::memory_order_relaxed); }
  // Any thread.
  DownloadProgress Progress() const;
  // Any thread.
  std::uint64_t Id() const { return id; }

 private:
  // Closes the companion without removing anything.
  void CloseFiles();
  // Moves the closed companion to the final name, or to the next free name of the rule when
  // something is there by now (finalPath and the shown name follow). False, with errno set, when
  // it stays where it is.
  bool GiveFinalName();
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
