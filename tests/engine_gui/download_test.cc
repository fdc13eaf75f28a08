// Downloads reach the client's download handler chunk by chunk with every byte exact; WebKit's
// staging files are gone afterwards, and a download nobody takes is cancelled.

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/cef_ref_counted.h"
#include "tests/engine_gui/test_support.h"
#include "tests/support/scripted_server.h"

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
  test_support::ScriptedServer server;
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

struct Clicks {
  const char* name;
  // The links carry the download attribute; otherwise only the answer's attachment header makes
  // each click a download.
  bool downloadAttribute;
  // Milliseconds between the script's clicks; 0 clicks them all in one go.
  int spacingMs;
  // Whether every click must give a download. Where a page's next navigation replaces one whose
  // response has not arrived yet, the engine's navigation rules decide, and only the downloads
  // that did begin must land.
  bool everyClickLands;
  friend void PrintTo(const Clicks& clicks, std::ostream* out) { *out << clicks.name; }
};

class ClickedLinksTest : public DownloadTest, public testing::WithParamInterface<Clicks> {};

// A script clicks five download links. Every download that begins reaches a handler whole and
// exactly once, and where the clicks must all give one, they do.
TEST_P(ClickedLinksTest, EveryDownloadThatBeginsLandsWhole) {
  constexpr int COUNT = 5;
  std::multiset<std::size_t> bodies;
  std::string links;
  for (int i = 0; i < COUNT; ++i) {
    const std::string body = PatternedPayload(300 * 1024 + static_cast<std::size_t>(i), 1000u + i);
    bodies.insert(std::hash<std::string>()(body));
    const std::string path = "/file-" + std::to_string(i) + ".bin";
    server.Serve(path, {200,
                        "application/octet-stream",
                        body,
                        {{"Content-Disposition", "attachment; filename=\"file.bin\""}}});
    links +=
        "<a href='" + path + "'" + (GetParam().downloadAttribute ? " download" : "") + ">file</a>";
  }
  server.Serve("/links.html",
               {200,
                "text/html",
                "<body>" + links + "<script>document.querySelectorAll('a').forEach((a, i) => " +
                    (GetParam().spacingMs == 0 ? std::string("a.click()")
                                               : "setTimeout(() => a.click(), i * " +
                                                     std::to_string(GetParam().spacingMs) + ")") +
                    ")</script>",
                {}});
  std::vector<std::unique_ptr<RecordingDownload::Log>> logs;
  CefRefPtr<TestClient> client = new TestClient();
  client->answers.downloadHandler = [&logs] {
    logs.push_back(std::make_unique<RecordingDownload::Log>());
    return new RecordingDownload(logs.back().get());
  };
  ParentWindow parent(0, 0, 500, 400);
  ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), server.Url("/links.html")));
  const auto allReleased = [&] {
    for (const auto& log : logs) {
      if (!log->released) return false;
    }
    return logs.size() == COUNT;
  };
  const bool allBegan = PumpUntil(allReleased, GetParam().everyClickLands ? 30000 : 4000);
  if (GetParam().everyClickLands) {
    EXPECT_TRUE(allBegan) << logs.size() << " downloads began";
  }
  PumpFor(300);

  ASSERT_FALSE(logs.empty());
  std::multiset<std::size_t> landed;
  for (const auto& log : logs) {
    EXPECT_TRUE(log->released);
    EXPECT_EQ(log->completes, 1);
    landed.insert(std::hash<std::string>()(log->bytes));
  }
  for (std::size_t hash : landed) {
    EXPECT_EQ(landed.count(hash), 1u) << "a download landed twice";
    EXPECT_EQ(bodies.count(hash), 1u) << "a download did not land whole";
  }
  RecordProperty("downloads", static_cast<int>(logs.size()));
}

INSTANTIATE_TEST_SUITE_P(Links, ClickedLinksTest,
                         testing::Values(Clicks{"DownloadAttributeTogether", true, 0, true},
                                         Clicks{"AttachmentsOneAfterAnother", false, 600, true},
                                         Clicks{"AttachmentsTogether", false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine_gui
