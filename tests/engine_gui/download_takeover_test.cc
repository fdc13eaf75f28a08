// The binding's own transfer takes a download over from WebKit only when its repeated request
// is answered in time with the same resource as WebKit's: a repeat that is answered late or never
// leaves the download to WebKit within a few seconds, and a content-encoded response stays with
// WebKit, which saves it decoded. Either way the handler gets every byte once.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/cef_ref_counted.h"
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

// An answer that the engine takes as a download of `filename`: an attachment of bytes.
ScriptedServer::Answer Attachment(const std::string& filename, const std::string& body) {
  ScriptedServer::Answer answer;
  answer.headers = {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"" + filename + "\""}};
  answer.body = body;
  return answer;
}

// The request's header `name` (in lower case), or `absent` when it has none.
std::string HeaderOf(const ScriptedServer::Request& request, const std::string& name,
                     const std::string& absent = "") {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? absent : found->second;
}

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

  // The download ended well: the handler got `expected` once, whole and in order, heard of its
  // end once, and nothing is left in the staging folder. `what` says what a wrong body means.
  void ExpectOneWholeBody(const std::string& expected, const char* what) {
    std::lock_guard<std::mutex> lock(log->mutex);
    EXPECT_EQ(log->bytes.size(), expected.size());
    EXPECT_TRUE(log->bytes == expected) << what;
    EXPECT_EQ(log->completes, 1);
    EXPECT_TRUE(FilesIn(StagingFolder()).empty());
  }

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
  ScriptedServer::Answer webkit = Attachment("held.bin", payload);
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

  ExpectOneWholeBody(payload, "the handler did not get WebKit's bytes exactly once");
  EXPECT_EQ(server.RequestsFor("/held.bin").size(), 2u) << "the repeat was not asked for";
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
  test_support::ScriptedServer server;
  test_support::ScriptedServer::Answer answer{
      200,
      "application/octet-stream",
      encoded,
      {{"Content-Encoding", GetParam().name},
       {"Content-Disposition", "attachment; filename=\"encoded.txt\""}}};
  // The body's second half waits until the repeat has been asked for: a small body could
  // otherwise reach WebKit whole before the binding repeats the request, and the repeat's
  // answer, which must keep the transfer out, would never be seen.
  answer.holdAt = encoded.size() / 2;
  server.Serve("/encoded.txt", answer);

  StartDownload(server.Url("/encoded.txt"));
  PumpUntil([&] { return server.RequestsFor("/encoded.txt").size() >= 2; }, 10000);
  server.Release();
  WaitForTheEnd();

  ExpectOneWholeBody(text, "the saved bytes are not the decoded body");
  const std::vector<test_support::ScriptedServer::Request> requests =
      server.RequestsFor("/encoded.txt");
  ASSERT_EQ(requests.size(), 2u) << "the repeat was not asked for";
  EXPECT_EQ(HeaderOf(requests[1], "accept-encoding"), "identity");
}

INSTANTIATE_TEST_SUITE_P(Codings, EncodedDownloadTest,
                         testing::Values(Coding{"gzip", G_ZLIB_COMPRESSOR_FORMAT_GZIP},
                                         Coding{"deflate", G_ZLIB_COMPRESSOR_FORMAT_ZLIB}),
                         [](const auto& info) { return std::string(info.param.name); });

using Headers = std::vector<std::pair<std::string, std::string>>;

// How many requests a download costs and whose bytes the handler gets, case by case. The
// answers are 2 MiB, so WebKit is still receiving when the repeat's answer is in.
struct RepeatCase {
  const char* name = "";
  // Started by a form's POST rather than a link's GET.
  bool post = false;
  // Header lines of WebKit's answer, and of the repeat's when it has none of its own.
  std::vector<std::pair<std::string, std::string>> headers;
  // The repeat's own header lines, status and length, when they differ from WebKit's.
  std::optional<std::vector<std::pair<std::string, std::string>>> repeatHeaders;
  int repeatStatus = 200;
  std::size_t repeatSize = 2 * 1024 * 1024;
  // WebKit's answer stops after its first MiB for good, so only the repeat can bring the rest.
  bool webkitStalls = false;
  std::size_t requests = 2;
  friend void PrintTo(const RepeatCase& each, std::ostream* out) { *out << each.name; }
};

class RepeatedRequestTest : public DownloadTakeoverTest,
                            public testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatedRequestTest, TheServerSeesTheExpectedRequestsAndTheHandlerOneWholeBody) {
  const RepeatCase& each = GetParam();
  constexpr std::size_t SIZE = 2 * 1024 * 1024;
  const std::string payload = PatternedPayload(SIZE);
  ScriptedServer server;
  ScriptedServer::Answer webkit = Attachment("file.bin", payload);
  webkit.headers.insert(webkit.headers.end(), each.headers.begin(), each.headers.end());
  if (each.webkitStalls) webkit.holdAt = SIZE / 2;
  ScriptedServer::Answer repeat = webkit;
  repeat.holdAt.reset();
  repeat.status = each.repeatStatus;
  if (each.repeatHeaders) {
    repeat.headers = {{"Content-Disposition", "attachment; filename=\"file.bin\""}};
    repeat.headers.insert(repeat.headers.end(), each.repeatHeaders->begin(),
                          each.repeatHeaders->end());
  }
  // Other bytes, so a handler that heard from a refused repeat shows.
  repeat.body = each.webkitStalls ? payload : PatternedPayload(each.repeatSize, 777u);
  server.Script("/file.bin", {webkit, repeat});
  ScriptedServer::Answer form;
  form.headers = {{"Content-Type", "text/html"}};
  form.body =
      "<form method=post action=/file.bin><input name=a value=b></form>"
      "<script>document.forms[0].submit()</script>";
  server.Script("/form.html", {form});

  StartDownload(server.Url(each.post ? "/form.html" : "/file.bin"));
  WaitForTheEnd();

  const std::vector<ScriptedServer::Request> requests = server.RequestsFor("/file.bin");
  EXPECT_EQ(requests.size(), each.requests);
  if (each.post && !requests.empty()) {
    EXPECT_EQ(requests[0].method, "POST");
  }
  ExpectOneWholeBody(payload, "the handler did not get one whole body, WebKit's");
}

const std::vector<std::pair<std::string, std::string>> VALIDATORS = {
    {"ETag", "\"v1\""}, {"Last-Modified", "Tue, 22 Dec 2026 08:00:00 GMT"}};

// A case named `name`, as `set` changes the default one.
RepeatCase Case(const char* name, const std::function<void(RepeatCase&)>& set) {
  RepeatCase each;
  each.name = name;
  set(each);
  return each;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedRequestTest,
    testing::Values(Case("PostIsNeverRepeated",
                         [](RepeatCase& c) {
                           c.post = true;
                           c.requests = 1;
                         }),
                    Case("NoStoreIsNeverRepeated",
                         [](RepeatCase& c) {
                           c.headers = {{"Cache-Control", "private, no-store"}};
                           c.requests = 1;
                         }),
                    Case("APlainGetIsTakenOverAndTheFirstRequestDropped",
                         [](RepeatCase& c) {
                           c.headers = VALIDATORS;
                           c.webkitStalls = true;
                         }),
                    Case("AOneTimeLinkThatIsGoneTheSecondTime",
                         [](RepeatCase& c) {
                           c.repeatHeaders = Headers{{"Content-Type", "text/html"}};
                           c.repeatStatus = 410;
                           c.repeatSize = 20;
                         }),
                    Case("AnotherEntityTag",
                         [](RepeatCase& c) {
                           c.headers = VALIDATORS;
                           c.repeatHeaders =
                               Headers{{"Content-Type", "application/octet-stream"},
                                       {"ETag", "\"v2\""},
                                       {"Last-Modified", "Tue, 22 Dec 2026 08:00:00 GMT"}};
                         }),
                    Case("AnotherLastModified",
                         [](RepeatCase& c) {
                           c.headers = VALIDATORS;
                           c.repeatHeaders =
                               Headers{{"Content-Type", "application/octet-stream"},
                                       {"ETag", "\"v1\""},
                                       {"Last-Modified", "Wed, 23 Dec 2026 08:00:00 GMT"}};
                         }),
                    Case("AnotherType",
                         [](RepeatCase& c) {
                           c.repeatHeaders = Headers{{"Content-Type", "application/zip"}};
                         }),
                    Case("AnotherLength",
                         [](RepeatCase& c) {
                           c.repeatHeaders = Headers{{"Content-Type", "application/octet-stream"}};
                           c.repeatSize = 1024 * 1024;
                         })),
    [](const auto& info) { return std::string(info.param.name); });

// Where a body is cut short, and by which of the two requests the handler would have heard it.
struct CutCase {
  const char* name;
  // Sends the body in chunks, with no length announced.
  bool chunked = false;
  // Where the connection ends, inside the body. (A chunked body that ends cleanly after a chunk
  // of data, without the closing chunk, reads as whole through this libsoup on either path.)
  std::size_t cutAt = 0;
  // Who is cut: WebKit's own request, whose repeat is forbidden (no-store) or answered only
  // after WebKit's has ended; or the repeat, while WebKit's request holds its second half.
  enum class Who { WEBKIT_ALONE, WEBKIT_BEFORE_THE_REPEAT, THE_REPEAT } who = Who::WEBKIT_ALONE;
  friend void PrintTo(const CutCase& each, std::ostream* out) { *out << each.name; }
};

class CutDownloadTest : public DownloadTakeoverTest, public testing::WithParamInterface<CutCase> {};

// A body that ends before the length its response announced, or inside a chunk, is a failure
// whoever carried it: the handler has the bytes that came and is
// released without Complete.
TEST_P(CutDownloadTest, TheHandlerIsReleasedWithTheBytesThatCameAndNeverCompleted) {
  const CutCase& each = GetParam();
  constexpr std::size_t SIZE = 2 * 1024 * 1024;
  const std::string payload = PatternedPayload(SIZE);
  ScriptedServer server;
  ScriptedServer::Answer cut = Attachment("cut.bin", payload);
  cut.chunked = each.chunked;
  cut.cutAt = each.cutAt;
  ScriptedServer::Answer webkit = cut;
  ScriptedServer::Answer repeat = cut;
  switch (each.who) {
    case CutCase::Who::WEBKIT_ALONE:
      webkit.headers.emplace_back("Cache-Control", "no-store");
      break;
    case CutCase::Who::WEBKIT_BEFORE_THE_REPEAT:
      // Within the binding's time limit for the answer, so the takeover is still pending when
      // WebKit's download ends.
      repeat.delay = 1500ms;
      break;
    case CutCase::Who::THE_REPEAT:
      webkit.cutAt.reset();
      webkit.holdAt = each.cutAt / 2;
      break;
  }
  server.Script("/cut.bin", {webkit, repeat});

  StartDownload(server.Url("/cut.bin"));
  WaitForTheEnd();
  // Long enough for a late repeat to have been answered: nothing may come of it.
  PumpFor(2000);

  std::lock_guard<std::mutex> lock(log->mutex);
  EXPECT_EQ(log->completes, 0) << "a cut body was reported complete";
  // WebKit's failure while the repeat is awaited drops what it staged; otherwise everything
  // that came reaches the handler.
  EXPECT_LE(log->bytes.size(), each.cutAt);
  EXPECT_TRUE(log->bytes == payload.substr(0, log->bytes.size()))
      << "the handler did not get the bytes that came, in order";
  // A WebKit download that ends before the cookies for the repeat are read is not repeated.
  const std::size_t requests = server.RequestsFor("/cut.bin").size();
  if (each.who == CutCase::Who::WEBKIT_ALONE) {
    EXPECT_EQ(requests, 1u);
  } else if (each.who == CutCase::Who::THE_REPEAT) {
    EXPECT_EQ(requests, 2u) << "the repeat did not carry the download";
  }
  EXPECT_TRUE(FilesIn(StagingFolder()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutDownloadTest,
    testing::Values(
        CutCase{"WebKitShortOfItsLength", false, 1024 * 1024, CutCase::Who::WEBKIT_ALONE},
        CutCase{"WebKitInsideAChunk", true, 1024 * 1024, CutCase::Who::WEBKIT_ALONE},
        CutCase{"WebKitShortBeforeTheRepeatAnswers", false, 1024 * 1024,
                CutCase::Who::WEBKIT_BEFORE_THE_REPEAT},
        CutCase{"WebKitInsideAChunkBeforeTheRepeatAnswers", true, 1024 * 1024,
                CutCase::Who::WEBKIT_BEFORE_THE_REPEAT},
        CutCase{"TheRepeatShortOfItsLength", false, 1024 * 1024, CutCase::Who::THE_REPEAT},
        CutCase{"TheRepeatInsideAChunk", true, 1024 * 1024, CutCase::Who::THE_REPEAT}),
    [](const auto& info) { return std::string(info.param.name); });

// The repeat carries what WebKit's request carried: the page's cookie, the referring page and
// the user agent.
TEST_F(DownloadTakeoverTest, TheRepeatCarriesWebKitsCookiesReferrerAndUserAgent) {
  ScriptedServer server;
  ScriptedServer::Answer page;
  page.headers = {{"Content-Type", "text/html"}, {"Set-Cookie", "session=abc123; Path=/"}};
  page.body = "<script>location.href = '/file.bin'</script>";
  server.Script("/page.html", {page});
  const ScriptedServer::Answer file = Attachment("file.bin", PatternedPayload(1024 * 1024));
  server.Script("/file.bin", {file});

  StartDownload(server.Url("/page.html"));
  WaitForTheEnd();

  const std::vector<ScriptedServer::Request> requests = server.RequestsFor("/file.bin");
  ASSERT_EQ(requests.size(), 2u);
  for (const char* name : {"cookie", "referer", "user-agent", "authorization"}) {
    EXPECT_EQ(HeaderOf(requests[1], name, "(none)"), HeaderOf(requests[0], name, "(none)")) << name;
  }
  EXPECT_EQ(HeaderOf(requests[0], "cookie"), "session=abc123");
  std::lock_guard<std::mutex> lock(log->mutex);
  EXPECT_TRUE(log->bytes == file.body);
}

// The cookies a page of the first server sets for its host, one of each kind the engine treats
// apart; the second server's host ("localhost") is another site.
const std::vector<std::pair<std::string, std::string>> SITE_COOKIES = {
    {"Set-Cookie", "plain=1; Path=/"},
    {"Set-Cookie", "strict=2; Path=/; SameSite=Strict"},
    {"Set-Cookie", "lax=3; Path=/; SameSite=Lax"},
    {"Set-Cookie", "only=4; Path=/; HttpOnly"}};

std::string CookieOf(const ScriptedServer::Request& request) {
  return HeaderOf(request, "cookie", "(none)");
}

// Who starts a download of the first server's file, once that server's page has set its cookies.
struct Initiator {
  const char* name;
  // The page that starts it, on the first server ("site") or the second ("other"), with FILE for
  // the file's whole address and SITE for the first server's.
  const char* pageServer;
  const char* html;
  // Whether the binding may repeat the request: only where it can send what WebKit sent.
  bool repeated;
  friend void PrintTo(const Initiator& each, std::ostream* out) { *out << each.name; }
};

class DownloadInitiatorTest : public DownloadTakeoverTest,
                              public testing::WithParamInterface<Initiator> {};

// Every request for the file carries exactly the cookies of WebKit's own: a repeat of a
// cross-site initiated download would carry the SameSite=Strict cookie the engine withheld.
TEST_P(DownloadInitiatorTest, EveryRequestCarriesTheCookiesOfWebKitsOwn) {
  const Initiator& each = GetParam();
  ScriptedServer site;
  ScriptedServer other;
  const std::string otherOrigin = "http://localhost:" + std::to_string(other.Port());
  const auto fill = [&](std::string html) {
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"FILE", site.Url("/file.bin")},
          {"SITE", site.Url("")}}) {
      for (std::size_t at; (at = html.find(mark)) != std::string::npos;) {
        html.replace(at, mark.size(), value);
      }
    }
    return html;
  };
  const bool onSite = std::string(each.pageServer) == "site";
  ScriptedServer::Answer setter;
  setter.headers = SITE_COOKIES;
  setter.headers.emplace_back("Content-Type", "text/html");
  setter.body = "<script>location.href = '" +
                (onSite ? site.Url("/start.html") : otherOrigin + "/start.html") + "'</script>";
  site.Script("/set.html", {setter});
  (onSite ? site : other).SetPage("/start.html", fill(each.html));
  site.SetPage("/frame.html", "<script>location.href = '/file.bin'</script>");
  const ScriptedServer::Answer file = Attachment("file.bin", PatternedPayload(1024 * 1024));
  site.Serve("/file.bin", file);

  StartDownload(site.Url("/set.html"));
  WaitForTheEnd();

  const std::vector<ScriptedServer::Request> requests = site.RequestsFor("/file.bin");
  ASSERT_EQ(requests.size(), each.repeated ? 2u : 1u);
  for (const ScriptedServer::Request& request : requests) {
    EXPECT_EQ(CookieOf(request), CookieOf(requests[0]));
  }
  if (each.repeated) {
    EXPECT_EQ(CookieOf(requests[1]), "plain=1; strict=2; lax=3; only=4");
    EXPECT_EQ(HeaderOf(requests[1], "referer"), HeaderOf(requests[0], "referer"));
  } else {
    EXPECT_EQ(CookieOf(requests[0]).find("strict=2"), std::string::npos)
        << "the engine itself sent the Strict cookie: " << CookieOf(requests[0]);
  }
  std::lock_guard<std::mutex> lock(log->mutex);
  EXPECT_TRUE(log->bytes == file.body) << "the handler did not get the file whole";
  EXPECT_EQ(log->completes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Initiators, DownloadInitiatorTest,
    testing::Values(
        Initiator{"TheSitesOwnPage", "site", "<script>location.href = 'FILE'</script>", true},
        Initiator{"TheSitesOwnDownloadLink", "site",
                  "<a download href='/file.bin'>file</a>"
                  "<script>document.querySelector('a').click()</script>",
                  true},
        Initiator{"AnotherSitesPage", "other", "<script>location.href = 'FILE'</script>", false},
        Initiator{"AnotherSitesFrame", "other", "<iframe src='FILE'></iframe>", false},
        Initiator{"TheSitesFrameInAnotherSitesPage", "other",
                  "<iframe src='SITE/frame.html'></iframe>", false}),
    [](const auto& info) { return std::string(info.param.name); });

// WebKit's request is answered with the file; the repeat is redirected to another host, which
// answers with a file just like it. The repeat must neither follow it (with the first host's
// cookies) nor save its body: WebKit's download carries the file.
TEST_F(DownloadTakeoverTest, ARedirectedRepeatEndsAndWebKitsDownloadGoesOn) {
  constexpr std::size_t SIZE = 2 * 1024 * 1024;
  const std::string payload = PatternedPayload(SIZE);
  ScriptedServer site;
  ScriptedServer elsewhere;
  ScriptedServer::Answer setter;
  setter.headers = SITE_COOKIES;
  setter.headers.emplace_back("Content-Type", "text/html");
  setter.body = "<script>location.href = '/file.bin'</script>";
  site.Script("/set.html", {setter});
  ScriptedServer::Answer webkit = Attachment("file.bin", payload);
  // Still running when the repeat's answer is in, so the repeat could take it over.
  webkit.holdAt = SIZE / 2;
  ScriptedServer::Answer redirect;
  redirect.status = 302;
  redirect.headers = {
      {"Location", "http://localhost:" + std::to_string(elsewhere.Port()) + "/file.bin"}};
  site.Script("/file.bin", {webkit, redirect});
  ScriptedServer::Answer lookalike = webkit;
  lookalike.holdAt.reset();
  lookalike.body = PatternedPayload(SIZE, 4242u);
  elsewhere.Serve("/file.bin", lookalike);

  StartDownload(site.Url("/set.html"));
  ASSERT_TRUE(PumpUntil([&] { return log->Size() >= SIZE / 2; }, 10000))
      << "the handler had " << log->Size() << " bytes";
  site.Release();
  WaitForTheEnd();

  EXPECT_EQ(site.RequestsFor("/file.bin").size(), 2u) << "the repeat was not asked for";
  const std::vector<ScriptedServer::Request> seen = elsewhere.Requests();
  EXPECT_TRUE(seen.empty()) << "the other host was asked, with the cookie "
                            << (seen.empty() ? "" : CookieOf(seen[0]));
  ExpectOneWholeBody(payload, "the handler did not get the first host's file");
}

}  // namespace
}  // namespace engine_gui
