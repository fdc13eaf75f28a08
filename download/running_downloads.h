#pragma once

// Every download of the process that has not ended yet, for the launcher to show while it runs,
// to learn how each one ended, and to end them all when it closes. Safe from any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DownloadFile;

// Where one running download stands.
struct DownloadProgress {
  // Unique for the whole process; the n-th download started has the number n.
  std::uint64_t id = 0;
  // The file's name: the final name once it is chosen, the suggested one until then.
  std::string name;
  // The folder it is written into; empty until the name is chosen.
  std::string folder;
  // Bytes the engine has handed over so far.
  std::uint64_t received = 0;
  // The length the server announced; 0 when it announced none.
  std::uint64_t total = 0;
};

// How one download ended.
struct EndedDownload {
  std::uint64_t id = 0;
  bool succeeded = false;
  // The final file's full path; the file is there only after a success.
  std::string path;
};

// Starts tracking a download that has just been made.
void TrackDownload(const std::shared_ptr<DownloadFile>& file);

// Stops tracking `file`. With an outcome, it is kept until TakeEndedDownloads hands it out;
// without one (the download never had a file), it is forgotten.
void EndTrackedDownload(const DownloadFile* file, const EndedDownload* outcome);

// The running downloads, oldest first.
std::vector<DownloadProgress> RunningDownloads();

// True while any download runs.
bool AnyDownloadRunning();

// The outcomes since the last call, oldest first; each is handed out once.
std::vector<EndedDownload> TakeEndedDownloads();

// Ends every running download as failed, because the launcher is closing: from this call on
// none of them counts as running, and one task on the file thread closes each one's files,
// keeping its companion, and reports the failure (download_file.h). Called on the main thread.
void AbandonRunningDownloads();

// As AbandonRunningDownloads, and then waits, for at most `limit`, until the file thread has
// ended them, for a process that is about to end at once (no exit handlers run). Any thread but
// the file thread.
void AbandonRunningDownloadsAndWait(std::chrono::milliseconds limit);
