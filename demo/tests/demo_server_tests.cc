// Tests of the real demo-server binary over real loopback connections.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "demo/server/pattern.h"
#include "demo/tests/http_client.h"
#include "demo/tests/server_process.h"
#include "tests/support/temp_folder.h"

namespace demo::testing {
namespace {

using test_support::TempFolder;

using namespace std::chrono_literals;

constexpr std::string_view LOGIN = "/zivoziz/velk/login/index.php";
constexpr std::string_view LOGIN_ERROR = "账号或密码错误，请重新输入。";
const std::string FORM_TYPE = "Content-Type: application/x-www-form-urlencoded";

// Fetch does not follow redirects, so callers see the login's own status and Location header.
HttpResponse PostLogin(unsigned port, std::string_view form) {
  return Fetch(port, "POST", LOGIN, {FORM_TYPE}, form);
}

// Returns the offset of the first byte of `data` that differs from the pattern at `offset`, or
// data.size() when all match.
std::size_t FirstPatternMismatch(std::uint64_t offset, std::string_view data) {
  // Positions count from the start of the file, not of `data`: with an offset of 65536, the byte
  // at index 3 is compared with PatternByte(65539).
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (static_cast<std::uint8_t>(data[i]) != PatternByte(offset + i)) return i;
  }
  return data.size();
}

// Opened as binary and copied through the stream buffer, so tabs and line breaks arrive as they
// are in the file.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Returns a port that was free a moment ago.
unsigned FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, which makes bind choose a free one; getsockname then reads back the choice.
  // The socket is closed before returning so that a server can bind the same port.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

// VmHWM is the highest resident size the process has reached, so memory that was freed again still
// counts. The label is six characters long; stol skips the blanks after it and stops before the
// unit. The result is -1 when no such line can be read.
long PeakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

// GoogleTest builds a new fixture object for each test, so each one gets its own server process
// and no state carries over.
class DemoServerTest : public ::testing::Test {
 protected:
  ServerProcess server_;
};

TEST_F(DemoServerTest, LoginPageOffersTheFormAndTheDemoAccount) {
  const HttpResponse page = Fetch(server_.Port(), "GET", LOGIN);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("method=\"post\" action=\"/zivoziz/velk/login/index.php\""),
            std::string::npos);
  EXPECT_NE(page.body.find("id=\"account\""), std::string::npos);
  EXPECT_NE(page.body.find("id=\"password\" name=\"password\" type=\"password\""),
            std::string::npos);
  EXPECT_NE(page.body.find(">登录</button>"), std::string::npos);
  EXPECT_NE(page.body.find("<b>demo</b>"), std::string::npos);
  EXPECT_NE(page.body.find("<b>velk2026</b>"), std::string::npos);
  EXPECT_NE(page.body.find("getElementById(\"account\").focus()"), std::string::npos);
  // A plain GET is not a failed login, so the error text must be absent here; the test of wrong
  // credentials looks for the same text.
  EXPECT_EQ(page.body.find(LOGIN_ERROR), std::string::npos);
  for (const char* link : {"/demo/download", "/demo/popup", "/demo/dead", "/demo/close"}) {
    EXPECT_NE(page.body.find("href=\"" + std::string(link) + "\""), std::string::npos) << link;
  }
}

// The forms vary one thing at a time around the accepted pair: a wrong value, different letter
// case, one extra character, a missing field and an empty body. A rejected login answers 200 with
// the form again, not an error status.
TEST_F(DemoServerTest, WrongCredentialsShowTheFormWithAnError) {
  const char* forms[] = {
      "account=demo&password=wrong",
      "account=other&password=velk2026",
      "account=Demo&password=velk2026",
      "account=demo&password=VELK2026",
      "account=demo&password=velk2026x",
      "account=demo",
      "password=velk2026",
      "",
  };
  for (const char* form : forms) {
    const HttpResponse page = PostLogin(server_.Port(), form);
    EXPECT_EQ(page.status, 200) << form;
    EXPECT_NE(page.body.find(LOGIN_ERROR), std::string::npos) << form;
    EXPECT_NE(page.body.find("id=\"password\""), std::string::npos) << form;
    // Header returns an empty string for an absent header, so this checks that no redirect was
    // sent.
    EXPECT_EQ(page.Header("location"), "") << form;
  }
}

// Decoded, the account begins with a quote and ">", which would close the value attribute and its
// tag if echoed as it is, and the script element after it would become live markup. The second
// check makes sure the text is still shown, only escaped.
TEST_F(DemoServerTest, RejectedAccountIsEchoedEscaped) {
  const HttpResponse page =
      PostLogin(server_.Port(), "account=%22%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E&password=x");
  EXPECT_EQ(page.body.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.body.find("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""),
            std::string::npos);
}

TEST_F(DemoServerTest, RightCredentialsRedirectToTheGamePageWithAFreshToken) {
  // regex_match has to cover the whole address, so a token of 31 or 33 digits fails, as does
  // anything after the account. The dots are escaped to match only themselves, and the group
  // captures the token.
  const std::regex target("http://127\\.0\\.0\\.1:" + std::to_string(server_.Port()) +
                          "/velk-comm-new/index\\.html\\?token=([0-9a-f]{32})&account=demo");
  // A set drops duplicates, so three entries after three logins mean that no token was repeated.
  std::set<std::string> tokens;
  for (int i = 0; i < 3; ++i) {
    const HttpResponse answer = PostLogin(server_.Port(), "account=demo&password=velk2026");
    EXPECT_EQ(answer.status, 302);
    std::smatch match;
    const std::string location = answer.Header("location");
    ASSERT_TRUE(std::regex_match(location, match, target)) << location;
    tokens.insert(match[1]);
  }
  EXPECT_EQ(tokens.size(), 3u);
}

// Only the beginning of the address is compared, because the token after it differs from login to
// login. The port given with the host must survive into the redirect.
TEST(DemoServerOptions, GameHostOptionSetsTheRedirectHost) {
  ServerProcess server({"--game-host", "game.test:8080"});
  const HttpResponse answer = PostLogin(server.Port(), "account=demo&password=velk2026");
  EXPECT_EQ(answer.status, 302);
  EXPECT_TRUE(answer.Header("location")
                  .starts_with("http://game.test:8080/velk-comm-new/index.html?token="))
      << answer.Header("location");
}

// Each case must end the program with a reason on standard error and nothing on standard output.
// The host cases cover a path, a space, a line break that would add a header, a user part, a port
// above 65535 and a missing name. The port cases include 65536, one past the largest, and an
// option without its value. The last two name paths that cannot be opened.
TEST(DemoServerOptions, MalformedOptionsStopTheServerWithAReason) {
  const std::vector<std::vector<std::string>> cases = {
      {"--game-host", "evil.test/next"},
      {"--game-host", "a b"},
      {"--game-host", "host\r\nSet-Cookie: x=1"},
      {"--game-host", "user@host"},
      {"--game-host", "host:99999"},
      {"--game-host", ":80"},
      {"--port", "65536"},
      {"--port", "-1"},
      {"--port", "eighty"},
      {"--port"},
      {"--bogus"},
      {"--extra-dir", "/nonexistent/velk-demo"},
      {"--log", "/nonexistent/velk-demo/log.txt"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    // Starts the binary through ChildProcess directly, since the outcome under test is an exit and
    // not a server that answers.
    std::vector<std::string> argv = {ServerBinary()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess process(argv);
    const std::optional<int> code = process.Wait(10s);
    // Must stop the test when it fails, because the next check dereferences `code`.
    ASSERT_TRUE(code.has_value()) << arguments.back();
    EXPECT_NE(*code, 0) << arguments.back();
    EXPECT_EQ(process.Stdout(), "") << arguments.back();
    EXPECT_TRUE(process.Stderr().starts_with("demo-server: ")) << arguments.back();
  }
}

// Also covers the "--name=value" spelling, where the other option tests pass name and value as
// separate arguments.
TEST(DemoServerOptions, ListensOnTheRequestedPort) {
  const unsigned port = FreePort();
  ServerProcess server({"--port=" + std::to_string(port)});
  EXPECT_EQ(server.Port(), port);
  EXPECT_EQ(Fetch(port, "GET", "/velk").status, 200);
}

// Wait reports a death by signal as a negative number, -15 for SIGTERM, so a result of 0 shows
// that the server handled the signal and exited by itself.
TEST(DemoServerOptions, StopsCleanlyOnTerminationSignals) {
  for (const int signal : {SIGTERM, SIGINT}) {
    ServerProcess server;
    server.Process().Signal(signal);
    EXPECT_EQ(server.Process().Wait(10s), std::optional<int>(0)) << signal;
  }
}

TEST_F(DemoServerTest, PagesAnswerAtTheirPaths) {
  struct Case {
    const char* target;
    int status;
    const char* marker;
  };
  // The markers are pieces of the page that only fit the right answer, since a status of 200 alone
  // would not tell one page from another. "/velkx" guards against matching "/velk" as a mere
  // prefix, and "/extra/anything" is not found because this fixture passes no --extra-dir.
  const Case cases[] = {
      {"/velk-comm-new/index.html?token=00ff&account=demo", 200, "<b id=\"account\">demo</b>"},
      {"/velk-comm-new/index.html", 200, "进入游戏…"},
      {"/velk", 200, "Velkaran 官方网站"},
      {"/?payway=10&name=velk", 200,
       "<dd id=\"payway\">10</dd><dt>游戏</dt><dd id=\"game\">velk</dd>"},
      {"/demo/download", 200, "href=\"/demo/files/velk-patch.bin\""},
      {"/demo/popup", 200, "onclick=\"window.open('/velk')\""},
      {"/demo/dead", 200, "href=\"http://127.0.0.1:2/\""},
      {"/demo/close", 200, "onclick=\"window.close()\""},
      {"/velkx", 404, "404"},
      {"/zivoziz/velk/login/other.php", 404, "404"},
      {"/demo/files/", 404, "404"},
      {"/extra/anything", 404, "404"},
  };
  for (const Case& item : cases) {
    const HttpResponse page = Fetch(server_.Port(), "GET", item.target);
    EXPECT_EQ(page.status, item.status) << item.target;
    EXPECT_NE(page.body.find(item.marker), std::string::npos) << item.target;
  }
}

// The game page and the payment page each put query values into their markup, so both are tried.
// The payment checks include the surrounding tags, which proves that the escaped value sits inside
// its own element.
TEST_F(DemoServerTest, TextsFromTheQueryAreEscaped) {
  const HttpResponse game =
      Fetch(server_.Port(), "GET", "/velk-comm-new/index.html?account=%3Cimg%20src%3Dx%3E");
  EXPECT_EQ(game.body.find("<img"), std::string::npos);
  EXPECT_NE(game.body.find("&lt;img src=x&gt;"), std::string::npos);
  const HttpResponse payment = Fetch(server_.Port(), "GET", "/?payway=%3Cb%3E&name=%22q%22");
  EXPECT_NE(payment.body.find("<dd id=\"payway\">&lt;b&gt;</dd>"), std::string::npos);
  EXPECT_NE(payment.body.find("<dd id=\"game\">&quot;q&quot;</dd>"), std::string::npos);
}

// A known path with the wrong method must give 405 and not 404. PUT is tried on the login, which
// does accept GET and POST.
TEST_F(DemoServerTest, UnsupportedMethodsAreRefused) {
  EXPECT_EQ(Fetch(server_.Port(), "POST", "/velk", {FORM_TYPE}, "a=b").status, 405);
  EXPECT_EQ(Fetch(server_.Port(), "PUT", LOGIN, {FORM_TYPE}, "a=b").status, 405);
  EXPECT_EQ(Fetch(server_.Port(), "DELETE", "/demo/files/x").status, 405);
}

TEST_F(DemoServerTest, PatchDownloadIsAOneMebibyteAttachment) {
  const HttpResponse patch = Fetch(server_.Port(), "GET", "/demo/files/velk-patch.bin");
  EXPECT_EQ(patch.status, 200);
  EXPECT_EQ(patch.Header("content-disposition"), "attachment; filename=\"velk-patch.bin\"");
  EXPECT_EQ(patch.Header("content-type"), "application/octet-stream");
  EXPECT_EQ(patch.Header("content-length"), "1048576");
  // The size is asserted first. FirstPatternMismatch returns the length of its data when all bytes
  // match, so equality with the body size means success.
  ASSERT_EQ(patch.body.size(), 1048576u);
  EXPECT_EQ(FirstPatternMismatch(0, patch.body), patch.body.size());
}

// The length announced is the one a GET would deliver, although no body follows.
TEST_F(DemoServerTest, HeadOfADownloadSendsNoBody) {
  const HttpResponse head = Fetch(server_.Port(), "HEAD", "/demo/files/velk-patch.bin");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("content-length"), "1048576");
  EXPECT_EQ(head.body, "");
}

TEST_F(DemoServerTest, SizedFilesHaveExactlyTheirLengthAndPattern) {
  // Sizes around the 64 KiB chunks and the 64 KiB pattern blocks, where an off-by-one shows.
  for (const std::uint64_t size : {0ull, 1ull, 65535ull, 65536ull, 65537ull, 3000001ull}) {
    const HttpResponse file =
        Fetch(server_.Port(), "GET", "/demo/files/data.bin?size=" + std::to_string(size));
    EXPECT_EQ(file.status, 200) << size;
    EXPECT_EQ(file.Header("content-length"), std::to_string(size));
    EXPECT_EQ(file.Header("content-disposition"), "attachment; filename=\"data.bin\"");
    ASSERT_EQ(file.body.size(), size);
    // With size 0 the helper returns 0 for the empty body, so the same check holds. The largest
    // size, 3000001, is 45 full blocks of 65536 bytes plus 50881 more, which covers many blocks
    // and a partial last one.
    EXPECT_EQ(FirstPatternMismatch(0, file.body), size);
  }
}

TEST_F(DemoServerTest, DownloadNamesReachTheHeaderIntact) {
  struct Case {
    const char* encoded;
    const char* disposition;
  };
  // The encoded name is decoded first and then made fit for a quoted header value, so a quote
  // gains a backslash. The last name has two characters outside ASCII: the plain filename replaces
  // each with one underscore, and filename* carries their six UTF-8 bytes percent-encoded.
  const Case cases[] = {
      {"report.pdf", "attachment; filename=\"report.pdf\""},
      {"notes.v%202", "attachment; filename=\"notes.v 2\""},
      {".profile", "attachment; filename=\".profile\""},
      {"say%20%22hi%22", "attachment; filename=\"say \\\"hi\\\"\""},
      {"%E8%A1%A5%E4%B8%81.bin",
       "attachment; filename=\"__.bin\"; filename*=UTF-8''%E8%A1%A5%E4%B8%81.bin"},
  };
  for (const Case& item : cases) {
    const HttpResponse file =
        Fetch(server_.Port(), "GET", std::string("/demo/files/") + item.encoded + "?size=3");
    EXPECT_EQ(file.status, 200) << item.encoded;
    EXPECT_EQ(file.Header("content-disposition"), item.disposition) << item.encoded;
  }
  // These names must not reach the header at all: a line break that would start a new header, an
  // encoded slash, the byte FF, which cannot occur in UTF-8, and a name with a folder before it.
  for (const char* refused : {"a%0D%0ASet-Cookie:%20x", "a%2Fb", "%FF.bin", "dir/name.bin"}) {
    EXPECT_EQ(Fetch(server_.Port(), "GET", std::string("/demo/files/") + refused).status, 404)
        << refused;
  }
}

TEST_F(DemoServerTest, InvalidSizesAreRefused) {
  // 2147483649 is one more than the largest size offered, 2147483648. 18446744073709551616 is 2 to
  // the power of 64, which would wrap to 0 in a 64-bit integer if overflow went unnoticed.
  for (const char* size : {"abc", "-1", "1e3", "12x", "2147483649", "18446744073709551616"}) {
    const HttpResponse file =
        Fetch(server_.Port(), "GET", std::string("/demo/files/x.bin?size=") + size);
    EXPECT_EQ(file.status, 400) << size;
    EXPECT_EQ(file.Header("content-disposition"), "") << size;
  }
}

// The size is 2 to the power of 31, one more than a signed 32-bit integer can hold, so a narrow
// length type would show in the Content-Length.
TEST_F(DemoServerTest, LargestFileIsOfferedAndAnAbortedDownloadLeavesTheServerWell) {
  {
    HttpExchange exchange(server_.Port(), "GET", "/demo/files/huge.bin?size=2147483648");
    EXPECT_EQ(exchange.Head().status, 200);
    EXPECT_EQ(exchange.Head().Header("content-length"), "2147483648");
    char buffer[4096];
    ASSERT_EQ(exchange.ReadBody(buffer, sizeof buffer), sizeof buffer);
    EXPECT_EQ(FirstPatternMismatch(0, std::string_view(buffer, sizeof buffer)), sizeof buffer);
  }
  EXPECT_EQ(Fetch(server_.Port(), "GET", "/velk").status, 200);
  // A zero timeout polls once; an empty result means the process is still running.
  EXPECT_FALSE(server_.Process().Wait(0ms).has_value());
}

TEST_F(DemoServerTest, LargeDownloadsAreStreamedNotHeldInMemory) {
  constexpr std::uint64_t size = 256ull * 1024 * 1024;
  // Uses HttpExchange and not Fetch, which would gather all 256 MiB in the test's own memory. The
  // body is checked piece by piece in one reused buffer.
  HttpExchange exchange(server_.Port(), "GET", "/demo/files/big.bin?size=" + std::to_string(size));
  ASSERT_EQ(exchange.Head().status, 200);
  std::vector<char> buffer(256 * 1024);
  std::uint64_t received = 0;
  while (const std::size_t got = exchange.ReadBody(buffer.data(), buffer.size())) {
    const std::string_view data(buffer.data(), got);
    // `received` is the position in the file where this piece starts, so the pattern is followed
    // across reads of any length. The loop ends when ReadBody returns 0 at the end of the body.
    ASSERT_EQ(FirstPatternMismatch(received, data), got) << "at offset " << received;
    received += got;
  }
  EXPECT_EQ(received, size);
  // The whole body would be 256 MiB; streaming keeps the server far below that.
  EXPECT_LT(PeakResidentKiB(server_.Process().Pid()), 64 * 1024);
}

// Serves the folder "public" while a secret file lies right beside it, within reach of "..", of a
// link to the file and of a link to the parent folder. The link that stays inside is there to show
// that links as such are not refused.
class ExtraDirTest : public ::testing::Test {
 protected:
  ExtraDirTest() {
    const auto& root = temp_.path();
    std::filesystem::create_directories(root / "public" / "sub");
    // Each stream is a temporary that closes at the end of its statement, so the content is on
    // disk before the server starts.
    std::ofstream(root / "public" / "page.html") << "<p>inside</p>";
    std::ofstream(root / "public" / "sub" / "deep.txt") << "deep";
    std::ofstream(root / "secret.txt") << "SECRET";
    std::filesystem::create_symlink(root / "public" / "page.html", root / "public" / "link-in");
    std::filesystem::create_symlink(root / "secret.txt", root / "public" / "link-out");
    std::filesystem::create_directory_symlink(root, root / "public" / "dir-out");
    // Held by pointer so that the server starts only after the folder has been filled. It is
    // declared after temp_ and therefore destroyed first, which stops the server before its folder
    // is removed.
    server_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--extra-dir", (root / "public").string()});
  }

  TempFolder temp_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(ExtraDirTest, ServesFilesInsideTheFolder) {
  struct Case {
    const char* target;
    const char* body;
    const char* type;
  };
  // The doubled slash must reach the same file as a single one. An empty type skips the content
  // type check, as for the link, whose own name has no extension.
  const Case cases[] = {
      {"/extra/page.html", "<p>inside</p>", "text/html"},
      {"/extra/sub/deep.txt", "deep", "text/plain"},
      {"/extra/sub//deep.txt", "deep", "text/plain"},
      {"/extra/link-in", "<p>inside</p>", ""},
  };
  for (const Case& item : cases) {
    const HttpResponse file = Fetch(server_->Port(), "GET", item.target);
    EXPECT_EQ(file.status, 200) << item.target;
    EXPECT_EQ(file.body, item.body) << item.target;
    if (*item.type != '\0') {
      EXPECT_EQ(file.Header("content-type"), item.type) << item.target;
    }
  }
}

TEST_F(ExtraDirTest, RefusesEverythingThatLeadsOutOfTheFolder) {
  // "%2e" is an encoded dot and "%2f" an encoded slash, so these targets become ".." steps only
  // after decoding, in either letter case and also mixed with plain characters. The links lead out
  // without any "..". The final three cover folders and a missing file, which must fail too.
  const char* targets[] = {
      "/extra/../secret.txt",
      "/extra/sub/../../secret.txt",
      "/extra/%2e%2e/secret.txt",
      "/extra/%2E%2E%2Fsecret.txt",
      "/extra/sub/..%2f..%2fsecret.txt",
      "/extra/link-out",
      "/extra/dir-out/secret.txt",
      "/extra/sub",
      "/extra/",
      "/extra/missing.html",
  };
  for (const char* target : targets) {
    const HttpResponse answer = Fetch(server_->Port(), "GET", target);
    // Any error status will do, since the refusals need not share one; what matters is that the
    // secret's text does not appear in the answer.
    EXPECT_GE(answer.status, 400) << target;
    EXPECT_EQ(answer.body.find("SECRET"), std::string::npos) << target;
  }
}

TEST(RequestLogTest, RecordsWhatTheClientSentWithoutSecrets) {
  TempFolder temp;
  const std::filesystem::path log = temp.path() / "requests.log";
  // Written before the server starts, to show that the log is appended to and not emptied.
  std::ofstream(log) << "earlier line\n";
  ServerProcess server({"--log", log.string()});
  // Only this request sends the two headers that the log records. The client adds neither by
  // itself, so the other lines show "-" in both places.
  Fetch(server.Port(), "GET", "/velk", {"User-Agent: VelkTest/1.0", "Accept-Language: zh-CN,zh"});
  Fetch(server.Port(), "GET", "/?payway=10&name=velk");
  PostLogin(server.Port(), "account=demo&password=velk2026");
  Fetch(server.Port(), "GET", "/velk-comm-new/index.html?token=0123456789abcdef&account=demo");
  Fetch(server.Port(), "GET", std::string(LOGIN) + "?account=demo&password=velk2026");

  const std::string text = ReadWholeFile(log);
  // Fields are separated by tabs: method, target, user agent and language. Values of token and
  // password in the query become "***" while the rest of the target stays readable, and the posted
  // form does not appear at all. Fetch returns only when its exchange is over, so the requests go
  // out one at a time and in this order.
  EXPECT_EQ(text,
            "earlier line\n"
            "GET\t/velk\tVelkTest/1.0\tzh-CN,zh\n"
            "GET\t/?payway=10&name=velk\t-\t-\n"
            "POST\t/zivoziz/velk/login/index.php\t-\t-\n"
            "GET\t/velk-comm-new/index.html?token=***&account=demo\t-\t-\n"
            "GET\t/zivoziz/velk/login/index.php?account=demo&password=***\t-\t-\n");
  EXPECT_EQ(text.find("velk2026"), std::string::npos);
  EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace demo::testing
