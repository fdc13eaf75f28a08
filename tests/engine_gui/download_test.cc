// Downloads reach the client's download handler chunk by chunk with every byte exact; WebKit's
// staging files are gone afterwards, and a download nobody takes is cancelled.

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/cef_ref_counted.h"
#include "tests/engine_gui/test_server.h"
#include "tests/engine_gui/test_support.h"

namespace engine_gui {
namespace {

constexpr std::size_t PAYLOAD_SIZE = 5 * 1024 * 1024;

class RecordingDownload final : public CefDownloadHandler, public CefRefCounted {
 public:
  struct Log {
    std::string bytes;
    int chunks = 0;
    int completes = 0;
    bool released = false;
    // ReceivedData answers false once this many chunks have arrived; 0 never.
    int refuseAfter = 0;
  };
  explicit RecordingDownload(Log* log) : log(log) {}
  ~RecordingDownload() override { log->released = true; }

  bool ReceivedData(const void* data, int dataSize) override {
    log->bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(dataSize));
    ++log->chunks;
    return log->refuseAfter == 0 || log->chunks < log->refuseAfter;
  }
  void Complete() override { ++log->completes; }

 private:
  Log* log;
};

class DownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    server.Serve("/payload", {200,
                              "application/octet-stream",
                              payload,
                              {{"Content-Disposition", "attachment; filename=\"payload.bin\""}}});
  }

  // Downloads the payload in a new browser and waits until the download has ended one way or
  // the other.
  void Download(TestClient* client, RecordingDownload::Log* log) {
    ParentWindow parent(0, 0, 500, 400);
    ASSERT_TRUE(OpenBrowser(client, parent.handle(), server.Url("/payload")));
    ASSERT_TRUE(PumpUntil([&] { return !client->downloads.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return log->released; }, 60000));
    PumpFor(300);
  }

  std::string StagingFolder() const { return EngineCachePath() + "/downloads"; }

  const std::string payload = PatternedPayload(PAYLOAD_SIZE);
  TestServer server;
};

TEST_F(DownloadTest, HandlerReceivesEveryByteInChunksThenComplete) {
  RecordingDownload::Log log;
  CefRefPtr<TestClient> client = new TestClient();
  client->answers.downloadHandler = [&log] { return new RecordingDownload(&log); };
  Download(client.get(), &log);

  ASSERT_EQ(client->downloads.size(), 1u);
  EXPECT_EQ(client->downloads[0].mimeType, "application/octet-stream");
  EXPECT_EQ(client->downloads[0].suggestedName, "payload.bin");
  EXPECT_EQ(client->downloads[0].contentLength, static_cast<std::int64_t>(PAYLOAD_SIZE));
  EXPECT_GT(log.chunks, 1);
  EXPECT_EQ(log.bytes.size(), payload.size());
  EXPECT_TRUE(log.bytes == payload);
  EXPECT_EQ(log.completes, 1);
  EXPECT_TRUE(FilesIn(StagingFolder()).empty());
  EXPECT_FALSE(client->calledOffUiThread);
}

TEST_F(DownloadTest, HandlerThatStopsIsReleasedWithoutComplete) {
  RecordingDownload::Log log;
  log.refuseAfter = 2;
  CefRefPtr<TestClient> client = new TestClient();
  client->answers.downloadHandler = [&log] { return new RecordingDownload(&log); };
  Download(client.get(), &log);

  EXPECT_EQ(log.chunks, 2);
  EXPECT_EQ(log.completes, 0);
  EXPECT_EQ(log.bytes, payload.substr(0, log.bytes.size()));
  EXPECT_TRUE(FilesIn(StagingFolder()).empty());
}

TEST_F(DownloadTest, DownloadWithoutHandlerIsCancelledAndLeavesNoFile) {
  CefRefPtr<TestClient> client = new TestClient();
  ParentWindow parent(0, 0, 500, 400);
  ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), server.Url("/payload")));
  ASSERT_TRUE(PumpUntil([&] { return !client->downloads.empty(); }));
  PumpFor(1000);
  EXPECT_TRUE(FilesIn(StagingFolder()).empty());
  // WebKit's own choice would have been the user's download folder; nothing may land there.
  EXPECT_TRUE(FilesIn(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD) != nullptr
                          ? g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)
                          : std::string(g_get_home_dir()) + "/Downloads")
                  .empty());
}

}  // namespace
}  // namespace engine_gui
