#pragma once

// The benchmarks' HTTP server on 127.0.0.1. It serves the login page in the variant the driver
// chose, the game page, and a 1 GiB download written straight from memory, so it is never the
// bottleneck of a transfer. Every request's arrival is recorded on the shared monotonic clock:
// those server-side times start the hand-off and download figures.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/driver/pages.h"

namespace bench {

// The size of the large download.
constexpr std::uint64_t DOWNLOAD_SIZE = 1ull << 30;
// The download is made of blocks this large, each starting with its own index, so a check of
// the received file finds a lost, repeated or shifted block.
constexpr std::size_t DOWNLOAD_BLOCK = 1 << 20;

// Fills `block` (DOWNLOAD_BLOCK bytes) with the content of block number `index`.
void FillDownloadBlock(std::uint64_t index, unsigned char* block);

class BenchServer {
 public:
  // Listens on a free port of 127.0.0.1 and serves from a thread of its own, one thread per
  // connection.
  BenchServer();
  // Stops listening; transfers still running end when their clients go.
  ~BenchServer();
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;

  // "127.0.0.1:<port>".
  std::string host() const;
  // "http://127.0.0.1:<port><path>".
  std::string Url(const std::string& path) const;

  // Chooses the login page served from now on.
  void SetLoginVariant(LoginVariant variant);

  // The number of requests so far; a later WaitForRequest with it sees only newer requests.
  std::size_t Mark();
  // Waits for a request of `path` (query ignored) that arrived after `mark`, and returns its
  // arrival time, or nothing after `timeoutMs`.
  std::optional<std::int64_t> WaitForRequest(const std::string& path, std::size_t mark,
                                             int timeoutMs);
  // The number of requests of `path` (query ignored) that arrived after `mark`.
  std::size_t Count(const std::string& path, std::size_t mark);
  // Answers every held wait request (and held login page), and the ones that arrive from now
  // until the next Hold.
  void ReleaseWaits();
  // Holds wait requests again.
  void HoldWaits();

  struct State;

 private:
  std::shared_ptr<State> state_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::thread thread_;
};

}  // namespace bench
