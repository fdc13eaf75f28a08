// The binding's own transfer takes a download over from WebKit only when its repeated request
// is answered in time with the same resource as WebKit's: a repeat that is answered late or never
// leaves the download to WebKit within a few seconds, and a content-encoded response stays with
// WebKit, which saves it decoded. Either way the handler gets every byte once.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/cef_ref_counted.h"
#include "tests/engine_gui/test_server.h"
#include "tests/engine_gui/test_support.h"
#include "tests/support/scripted_server.h"

namespace engine_gui {
namespace {

using namespace std::chrono_literals;
using test_support::ScriptedServer;

// What a handler saw. The transfer calls its handler on a thread of its own, so the test reads
// the log under its lock while the download runs; the handler shares it, so a handler that
// outlives a failed test still writes into a live log.
struct DownloadLog {
  std::mutex mutex;
  std::string bytes;
  int completes = 0;
  bool released = false;

  std::size_t Size() {
    std::lock_guard<std::mutex> lock(mutex);
    return bytes.size();
  }
  bool Released() {
    std::lock_guard<std::mutex> lock(mutex);
    return released;
  }
};

class LoggingDownload final : public CefDownloadHandler, public CefRefCounted {
 public:
  explicit LoggingDownload(std::shared_ptr<DownloadLog> log) : log(std::move(log)) {}
  ~LoggingDownload() override {
    std::lock_guard<std::mutex> lock(log->mutex);
    log->released = true;
  }

  bool ReceivedData(const void* data, int dataSize) override {
    std::lock_guard<std::mutex> lock(log->mutex);
    log->bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(dataSize));
    return true;
  }
  void Complete() override {
    std::lock_guard<std::mutex> lock(log->mutex);
    ++log->completes;
  }

 private:
  const std::shared_ptr<DownloadLog> log;
};

class DownloadTakeoverTest : public testing::Test {
 protected:
  // Opens `url` in a new browser whose client takes the download into `log`, and waits until
  // the client was asked for a handler.
  void StartDownload(const std::string& url) {
    client->answers.downloadHandler = [log = log] { return new LoggingDownload(log); };
    ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), url));
    ASSERT_TRUE(PumpUntil([&] { return !client->downloads.empty(); }));
  }

  // Waits until the handler is released and a moment more, for anything that comes late.
  void WaitForTheEnd() {
    ASSERT_TRUE(PumpUntil([&] { return log->Released(); }, 30000));
    PumpFor(500);
  }

  std::string StagingFolder() const { return EngineCachePath() + "/downloads"; }

  const std::shared_ptr<DownloadLog> log = std::make_shared<DownloadLog>();
  CefRefPtr<TestClient> client = new TestClient();
  ParentWindow parent{0, 0, 500, 400};
};

struct LateRepeat {
  const char* name;
  bool never;
  friend void PrintTo(const LateRepeat& repeat, std::ostream* out) { *out << repeat.name; }
};

class UnansweredRepeatTest : public DownloadTakeoverTest,
                             public testing::WithParamInterface<LateRepeat> {};

// WebKit's response sends its first half and holds the rest back until the handler has had that
// half, as a server does that serves one connection at a time and so cannot answer the repeat
// yet. A binding that waited for the repeat's answer would never hand anything on.
TEST_P(UnansweredRepeatTest, WebKitCarriesTheDownloadWithinAFewSeconds) {
  constexpr std::size_t SIZE = 2 * 1024 * 1024;
  const std::string payload = PatternedPayload(SIZE);
  ScriptedServer server;
  ScriptedServer::Answer webkit;
  webkit.headers = {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"held.bin\""}};
  webkit.body = payload;
  webkit.holdAt = SIZE / 2;
  // The late answer is the same length with other bytes, so a handler that heard from it shows.
  ScriptedServer::Answer repeat = webkit;
  repeat.holdAt.reset();
  repeat.never = GetParam().never;
  repeat.delay = 4s;
  repeat.body = PatternedPayload(SIZE, 12345u);
  server.Script("/held.bin", {webkit, repeat});

  StartDownload(server.Url("/held.bin"));
  ASSERT_TRUE(PumpUntil([&] { return log->Size() >= SIZE / 2; }, 3500))
      << "the handler had " << log->Size() << " bytes after 3.5 s";
  server.Release();
  WaitForTheEnd();
  // Long enough for the late answer to have been sent: nothing may come of it.
  if (!GetParam().never) PumpFor(2500);

  std::lock_guard<std::mutex> lock(log->mutex);
  EXPECT_EQ(log->bytes.size(), payload.size());
  EXPECT_TRUE(log->bytes == payload) << "the handler did not get WebKit's bytes exactly once";
  EXPECT_EQ(log->completes, 1);
  EXPECT_EQ(server.RequestsFor("/held.bin").size(), 2u) << "the repeat was not asked for";
  EXPECT_TRUE(FilesIn(StagingFolder()).empty());
}

INSTANTIATE_TEST_SUITE_P(Repeats, UnansweredRepeatTest,
                         testing::Values(LateRepeat{"Never", true}, LateRepeat{"Late", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// `text` compressed with zlib in `format` (gzip or zlib's own deflate framing).
std::string Compressed(const std::string& text, GZlibCompressorFormat format) {
  GZlibCompressor* compressor = g_zlib_compressor_new(format, -1);
  std::string out(text.size() + 1024, '\0');
  gsize read = 0;
  gsize written = 0;
  const GConverterResult result =
      g_converter_convert(G_CONVERTER(compressor), text.data(), text.size(), out.data(), out.size(),
                          G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
  g_object_unref(compressor);
  EXPECT_EQ(result, G_CONVERTER_FINISHED);
  out.resize(written);
  return out;
}

struct Coding {
  const char* name;
  GZlibCompressorFormat format;
  friend void PrintTo(const Coding& coding, std::ostream* out) { *out << coding.name; }
};

class EncodedDownloadTest : public DownloadTakeoverTest,
                            public testing::WithParamInterface<Coding> {};

// The server encodes its answer whatever the request asked for. WebKit decodes it and its
// announced length is the encoded one, so a transfer that took it over would either hand on
// other bytes than WebKit saves or count them against the wrong length.
TEST_P(EncodedDownloadTest, WebKitSavesTheDecodedBodyAndTheTransferStaysOut) {
  std::string text;
  for (int line = 0; text.size() < 1024 * 1024; ++line) {
    text += "line " + std::to_string(line) + " of a text that compresses well\n";
  }
  const std::string encoded = Compressed(text, GetParam().format);
  ASSERT_LT(encoded.size(), text.size() / 4);
  TestServer server;
  server.Serve("/encoded.txt", {200,
                                "application/octet-stream",
                                encoded,
                                {{"Content-Encoding", GetParam().name},
                                 {"Content-Disposition", "attachment; filename=\"encoded.txt\""}}});

  StartDownload(server.Url("/encoded.txt"));
  WaitForTheEnd();

  std::lock_guard<std::mutex> lock(log->mutex);
  EXPECT_EQ(log->bytes.size(), text.size());
  EXPECT_TRUE(log->bytes == text) << "the saved bytes are not the decoded body";
  EXPECT_EQ(log->completes, 1);
  const std::vector<TestServer::Request> requests = server.RequestsFor("/encoded.txt");
  ASSERT_EQ(requests.size(), 2u) << "the repeat was not asked for";
  EXPECT_EQ(
      requests[1].headers.count("accept-encoding") ? requests[1].headers.at("accept-encoding") : "",
      "identity");
  EXPECT_TRUE(FilesIn(StagingFolder()).empty());
}

INSTANTIATE_TEST_SUITE_P(Codings, EncodedDownloadTest,
                         testing::Values(Coding{"gzip", G_ZLIB_COMPRESSOR_FORMAT_GZIP},
                                         Coding{"deflate", G_ZLIB_COMPRESSOR_FORMAT_ZLIB}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine_gui
