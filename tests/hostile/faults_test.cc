// Faults below the page, with the real launcher and engine: the web process that renders the
// page crashes or is killed, the network process dies or the server goes away in the middle of a
// download, and the disk fills up while a download is written. The launcher stays up through all of
// them, brings the page back, and never reports a broken download as a finished one.

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "tests/gui/run_command.h"
#include "tests/hostile/hostile_session.h"
#include "tests/support/scripted_server.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The engine counts a web process that lived longer than this after its page was reloaded as a
// steady one, and reloads at once after it ends (engine/webkit/crash_recovery.h).
constexpr auto STEADY_LIFETIME = 2s;

// The size of the file at `path`, or nothing when it is not there.
std::optional<std::uintmax_t> SizeOf(const std::string& path) {
  std::error_code missing;
  const std::uintmax_t size = fs::file_size(path, missing);
  if (missing) return std::nullopt;
  return size;
}

// A page that tells the server each time it is loaded afresh.
std::string BeaconPage(const std::string& colour) {
  return ColouredPage(colour,
                      "<script>new Image().src='/alive?'+Date.now()+Math.random()</script>");
}

// `size` bytes of a pattern that repeats only every 251 bytes, `step` apart, so that bytes out of
// place show.
std::string PatternedBytes(std::size_t size, unsigned step) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * step) % 251);
  return bytes;
}

// A download of `filename` whose server announces four times the `sent` bytes it sends, and
// then holds the rest back until it is released, which these cases never do.
test_support::ScriptedServer::Answer StalledDownload(const std::string& filename,
                                                     const std::string& sent) {
  test_support::ScriptedServer::Answer answer;
  answer.headers = {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"" + filename + "\""}};
  answer.body = sent;
  answer.announcedLength = 4 * sent.size();
  answer.holdAt = sent.size();
  return answer;
}

// The companion file at `path` holds exactly `body`, the bytes that came.
void ExpectCompanionHolds(const std::string& path, const std::string& body) {
  std::ifstream file(path, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept.size(), body.size());
  EXPECT_TRUE(kept == body) << "the companion does not hold the bytes that came";
}

class FaultTest : public HostileTest {
 protected:
  static void SetUpTestSuite() {
    // A crash that the test causes leaves no core file behind, in the deployment folder or
    // anywhere else; the web processes inherit the limit through the launcher.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }

  // Sends `signal` to every web process of the launcher; how many there were.
  std::size_t SignalWebProcesses(int signal) {
    const std::vector<pid_t> processes = WebProcesses();
    for (const pid_t pid : processes) kill(pid, signal);
    return processes.size();
  }

  // Waits up to 30 s until the companion at `part` holds `size` bytes; the failure says what the
  // download folder holds instead.
  ::testing::AssertionResult WaitForCompanionOf(const std::string& part, std::size_t size) {
    if (WaitUntil([&] { return SizeOf(part) == size; }, 30s)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the first part never arrived; the companion holds "
           << ::testing::PrintToString(SizeOf(part))
           << "; Documents: " << ::testing::PrintToString(DocumentsEntries())
           << "\nstderr: " << launcher->ReadStderr();
  }

  // Selects the whole page the browser shows and copies it, as a user would.
  std::string CopyShownText() {
    x11.Click(ScreenX(AREA_WIDTH - 5), ScreenY(AREA_HEIGHT - 5));
    std::this_thread::sleep_for(300ms);
    gui::RunCommand("xdotool key ctrl+a");
    gui::RunCommand("xdotool key ctrl+c");
    return x11.ReadClipboardText(5s).value_or("");
  }
};

struct Ending {
  const char* name;
  int signal;
  friend void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }
};

class WebProcessEndTest : public FaultTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(WebProcessEndTest, ThePageComesBackAndTheLauncherStaysUp) {
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage(BeaconPage("#3060a0"), {0x30, 0x60, 0xa0}));
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/alive") == 1; }, 10s));

  ASSERT_GT(SignalWebProcesses(GetParam().signal), 0u) << "the launcher has no web process";
  EXPECT_TRUE(WaitUntil([&] { return RequestCount("/alive") == 2; }, 20s))
      << "the page was not loaded again; stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(WaitForAreaColour(0x30, 0x60, 0xa0)) << "the page is not shown again";
  EXPECT_NE(launcher->ReadStderr().find("the web process of a browser crashed"), std::string::npos)
      << launcher->ReadStderr();
  RecordInputs(1);
  ExpectContained();
}

INSTANTIATE_TEST_SUITE_P(Endings, WebProcessEndTest,
                         ::testing::Values(Ending{"Abort", SIGABRT}, Ending{"Ill", SIGILL},
                                           Ending{"Term", SIGTERM}, Ending{"Kill", SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, KilledAHundredTimesInARowThePageComesBackEachTime) {
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage(BeaconPage("#406030"), {0x40, 0x60, 0x30}));
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/alive") == 1; }, 10s));

  constexpr std::size_t KILLS = 100;
  std::size_t recovered = 0;
  for (std::size_t round = 1; round <= KILLS; ++round) {
    // Each process lives past the engine's limit for a quick end, as the process of a page that
    // works does, so every reload comes at once.
    std::this_thread::sleep_for(STEADY_LIFETIME);
    ASSERT_GT(SignalWebProcesses(SIGKILL), 0u) << "no web process before kill " << round;
    if (!WaitUntil([&] { return RequestCount("/alive") == round + 1; }, 20s)) break;
    ++recovered;
  }
  EXPECT_EQ(recovered, KILLS) << "stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(WaitForAreaColour(0x40, 0x60, 0x30)) << "the page is not shown at the end";
  RecordInputs(KILLS);
  ExpectContained();
}

TEST_F(FaultTest, APageWhoseWebProcessDiesAtOnceIsNotRestartedInATightLoop) {
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage(BeaconPage("#705030"), {0x70, 0x50, 0x30}));
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/alive") == 1; }, 10s));

  // Each time the page has loaded, its web process dies at once, as it would for a page that
  // takes its process down as soon as it runs, for a while. (A process killed while it is still
  // being launched, before it ever ran a page, takes WebKit's UI side down with it: WebKitGTK
  // aborts when its sandboxed child dies before reporting its process id. No page can do that.)
  std::size_t kills = 0;
  std::size_t loads = 0;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until) {
    if (RequestCount("/alive") > loads) {
      loads = RequestCount("/alive");
      if (SignalWebProcesses(SIGKILL) > 0) ++kills;
    }
    std::this_thread::sleep_for(20ms);
  }
  // At once three times, then after 0.25 s, 0.5 s, 1 s, 2 s, 4 s and 8 s: about nine loads in
  // 20 s, where an engine that reloads at once would load the page every few tenths of a second.
  EXPECT_LE(kills, 14u) << "the page was loaded " << kills << " times in 20 s";
  EXPECT_GE(kills, 4u) << "the page was not reloaded while its process kept dying";
  EXPECT_NE(launcher->ReadStderr().find("the next reload waits"), std::string::npos)
      << launcher->ReadStderr();
  // Left alone, the page comes back after the last pause.
  loads = RequestCount("/alive");
  EXPECT_TRUE(WaitUntil([&] { return RequestCount("/alive") > loads; }, 45s))
      << "stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(WaitForAreaColour(0x70, 0x50, 0x30));
  RecordInputs(kills);
  ExpectContained();
}

TEST_F(FaultTest, AReloadThatFailsShowsTheLoadFailedPage) {
  // The page comes from a server of its own that is gone by the time the page is reloaded, and
  // it may not be kept in a cache, so the reload has to ask that server.
  auto gone = std::make_unique<test_support::ScriptedServer>();
  const std::string address = "http://" + gone->HostPort() + "/away.html";
  test_support::ScriptedServer::Answer away;
  away.headers = {{"Cache-Control", "no-store"}};
  away.body = ColouredPage("#603060");
  gone->Serve("/away.html", away);
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage(
      "<script>location.replace(" + ScriptString(address) + ")</script>", {0x60, 0x30, 0x60}));
  gone.reset();

  ASSERT_GT(SignalWebProcesses(SIGKILL), 0u);
  const std::string expected = "Load of URL " + address + " failed with error code -102.";
  std::string shown;
  WaitUntil(
      [&] {
        shown = CopyShownText();
        return shown.find(expected) != std::string::npos;
      },
      30s);
  EXPECT_NE(shown.find(expected), std::string::npos)
      << "shown: " << shown << "\nstderr: " << launcher->ReadStderr();
  RecordInputs(1);
  ExpectContained();
}

// The anonymous memory a process holds (RssAnon), in KiB, which is how WebKit's memory-pressure
// handler counts a web process's memory; 0 once it is gone.
long AnonymousMemoryKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  }
  return 0;
}

// A page that allocates without end, 8 MiB of written memory every 100 ms, about what a hostile
// page managed (85 MB/s). The engine ends its web process at the web process limit
// (engine/webkit/engine_context.h, 512 MB) and reloads the page. The page stops by itself at
// 2 GiB, so that a launcher without the limit fails the case without taking the machine's memory.
TEST_F(FaultTest, APageThatAllocatesWithoutEndIsEndedAtTheLimitAndReloaded) {
  constexpr long LIMIT_KIB = 512 * 1024;
  // Between two of WebKit's looks (one a second) the page adds about 80 MB.
  constexpr long PEAK_BOUND_KIB = LIMIT_KIB + 256 * 1024;
  ASSERT_NO_FATAL_FAILURE(
      StartOnLoginPage(ColouredPage("#602040",
                                    "<script>new Image().src='/alive?'+Date.now();"
                                    "const held = [];"
                                    "const grow = setInterval(() => {"
                                    "  held.push(new Uint8Array(8 << 20).fill(1));"
                                    "  if (held.length >= 256) clearInterval(grow);"
                                    "}, 100);</script>"),
                       {0x60, 0x20, 0x40}));
  ASSERT_TRUE(WaitUntil([&] { return RequestCount("/alive") >= 1; }, 10s));

  long peak = 0;
  const bool ended = WaitUntil(
      [&] {
        for (const pid_t pid : WebProcesses()) peak = std::max(peak, AnonymousMemoryKiB(pid));
        return launcher->ReadStderr().find("exceeded its memory limit") != std::string::npos;
      },
      60s);
  EXPECT_TRUE(ended) << "the web process was not ended; its peak was " << peak / 1024
                     << " MiB; stderr: " << launcher->ReadStderr();
  EXPECT_LT(peak, PEAK_BOUND_KIB) << "MiB: " << peak / 1024;
  EXPECT_TRUE(WaitUntil([&] { return RequestCount("/alive") >= 2; }, 20s))
      << "the page was not loaded again; stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(WaitForAreaColour(0x60, 0x20, 0x40)) << "the page is not shown again";
  RecordInputs(1);
  ExpectContained();
}

// A download that announces four times what its server sends: the server sends the first part
// to WebKit's request and then holds the rest, so WebKit's download is still running, and it
// answers the binding's repeated request as the case says.
class HalfwayDownloadTest : public FaultTest {
 protected:
  static constexpr std::size_t SENT = 1 << 20;

  // Starts the launcher on a page that downloads the file in a frame and waits until Documents
  // holds the part that was sent. The repeated request gets the same first part, after which
  // its connection ends, or no answer at all.
  void StartDownload(bool answerTheRepeat) {
    body = PatternedBytes(SENT, 7);
    const test_support::ScriptedServer::Answer first = StalledDownload("halfway.bin", body);
    test_support::ScriptedServer::Answer second = first;
    second.holdAt.reset();
    second.never = !answerTheRepeat;
    files.Script("/halfway.bin", {first, second});
    ASSERT_NO_FATAL_FAILURE(StartOnLoginPage(
        ColouredPage("#205050", "<iframe src='" + files.Url("/halfway.bin") + "'></iframe>"),
        {0x20, 0x50, 0x50}));
    ASSERT_TRUE(WaitForCompanionOf(PartPath(), SENT));
  }

  // The download failed: the engine says so on standard error, the companion keeps the part
  // that came, nothing is under the final name, and the engine's own staged copy is gone.
  void ExpectTheCompanionAndTheFailure() {
    EXPECT_TRUE(WaitUntil(
        [&] { return launcher->ReadStderr().find("download failed") != std::string::npos; }, 30s))
        << "stderr: " << launcher->ReadStderr();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"halfway.bin.part"});
    ExpectCompanionHolds(PartPath(), body);
    std::error_code code;
    const fs::path staging = fs::path(launcher->folder()) / "cef/cache/downloads";
    EXPECT_TRUE(fs::is_empty(staging, code)) << "staged files were left in " << staging;
    EXPECT_EQ(files.RequestsFor("/halfway.bin").size(), 2u) << "the download was not repeated";
  }

  // Where the bytes go while the download runs, and stay when it fails.
  std::string PartPath() const { return documents + "/halfway.bin.part"; }

  test_support::ScriptedServer files;
  std::string body;
};

// The server never answers the repeated request, so after the binding's time limit WebKit's
// network process carries the download alone; then that process dies.
TEST_F(HalfwayDownloadTest, TheNetworkProcessDyingMidDownloadLeavesOnlyTheCompanionAndTheFailure) {
  StartDownload(false);
  if (HasFatalFailure()) return;
  const std::vector<pid_t> network = NetworkProcesses();
  ASSERT_FALSE(network.empty()) << "the launcher has no network process";
  for (const pid_t pid : network) kill(pid, SIGKILL);

  ExpectTheCompanionAndTheFailure();
  RecordInputs(1);
  ExpectContained();
}

// The repeated request is answered alike, so the binding's transfer takes the download over;
// its server then ends the connection after the first part.
TEST_F(HalfwayDownloadTest, AServerDroppingATakenOverDownloadLeavesOnlyTheCompanionAndTheFailure) {
  StartDownload(true);
  if (HasFatalFailure()) return;

  ExpectTheCompanionAndTheFailure();
  EXPECT_NE(launcher->ReadStderr().find("the body ended after " + std::to_string(SENT)),
            std::string::npos)
      << "the transfer did not carry the download; stderr: " << launcher->ReadStderr();
  RecordInputs(1);
  ExpectContained();
}

// How the launcher is ended from outside while a download runs: a signal, or 0 for the loss of
// its X connection (the X server ends the launcher's client, as when the session's X server goes
// away).
struct LauncherEnd {
  const char* name;
  int signal;
  friend void PrintTo(const LauncherEnd& end, std::ostream* out) { *out << end.name; }
};

class EndedMidDownloadTest : public FaultTest, public ::testing::WithParamInterface<LauncherEnd> {};

// A slow download (its server sends the first MiB of four and holds the rest, to WebKit's
// request and to the repeat alike) runs when the launcher is ended. Nothing may be left under
// the final name, not even an empty file, and the companion keeps what came, as the close
// question says.
TEST_P(EndedMidDownloadTest, NothingIsUnderTheFinalNameAndTheCompanionKeepsWhatCame) {
  constexpr std::size_t SENT = 1 << 20;
  const std::string body = PatternedBytes(SENT, 13);
  test_support::ScriptedServer files;
  files.Serve("/slow.bin", StalledDownload("slow.bin", body));
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage(
      ColouredPage("#254525", "<iframe src='" + files.Url("/slow.bin") + "'></iframe>"),
      {0x25, 0x45, 0x25}));
  const std::string part = documents + "/slow.bin.part";
  ASSERT_TRUE(WaitForCompanionOf(part, SENT));
  EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"slow.bin.part"})
      << "something is under the final name while the download runs";

  if (GetParam().signal != 0) {
    ASSERT_EQ(kill(launcher->pid(), GetParam().signal), 0);
  } else {
    const std::vector<::Window> windows = x11.FindWindowsByClass("VELK");
    ASSERT_FALSE(windows.empty());
    gui::RunCommand("xkill -id " + std::to_string(windows.front()));
  }
  const std::optional<int> code = launcher->WaitForExit(30s);
  ASSERT_TRUE(code.has_value()) << "the launcher did not end; stderr: " << launcher->ReadStderr();
  EXPECT_EQ(*code, GetParam().signal != 0 ? 128 + GetParam().signal : 1);
  EXPECT_NE(launcher->ReadStderr().find(GetParam().signal != 0
                                            ? "ending on signal"
                                            : "the connection to the display was lost"),
            std::string::npos)
      << launcher->ReadStderr();

  EXPECT_EQ(DocumentsEntries(), std::set<std::string>{"slow.bin.part"});
  ExpectCompanionHolds(part, body);
  RecordInputs(1);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndedMidDownloadTest,
                         ::testing::Values(LauncherEnd{"Term", SIGTERM}, LauncherEnd{"Int", SIGINT},
                                           LauncherEnd{"Hup", SIGHUP},
                                           LauncherEnd{"DisplayLost", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Documents folder is a small file system of its own that the download fills up.
class FullDiskTest : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(documents);
    if (mount("velk-documents", documents.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              "size=1m,mode=0700") != 0) {
      GTEST_SKIP() << "mounting a small file system as the Documents folder is not permitted ("
                   << std::strerror(errno) << "); run the test as root to check a full disk";
    }
    mounted = true;
  }

  void TearDown() override {
    if (mounted) umount2(documents.c_str(), MNT_DETACH);
  }

  bool mounted = false;
};

TEST_F(FullDiskTest, ADownloadThatFillsTheDiskIsReportedAsAFailure) {
  constexpr std::size_t SIZE = 4 << 20;
  test_support::ScriptedServer::Answer file;
  file.contentType = "application/octet-stream";
  file.headers = {{"Content-Disposition", "attachment; filename=\"big.bin\""}};
  file.body.assign(SIZE, 'v');
  pages.Serve("/files/big.bin", file);
  ASSERT_NO_FATAL_FAILURE(StartOnLoginPage(
      ColouredPage("#502050", "<iframe src='/files/big.bin'></iframe>"), {0x50, 0x20, 0x50}));

  EXPECT_TRUE(WaitUntil(
      [&] { return launcher->ReadStderr().find("No space left on device") != std::string::npos; },
      30s))
      << "stderr: " << launcher->ReadStderr();
  const std::string stderrText = launcher->ReadStderr();
  EXPECT_NE(stderrText.find("writing the download file " + documents + "/big.bin.part failed"),
            std::string::npos)
      << stderrText;
  // Nothing under the final name could pass for the file; the companion keeps what fitted.
  EXPECT_TRUE(
      WaitUntil([&] { return DocumentsEntries() == std::set<std::string>{"big.bin.part"}; }, 10s))
      << ::testing::PrintToString(DocumentsEntries());
  std::error_code missing;
  EXPECT_LT(fs::file_size(documents + "/big.bin.part", missing), SIZE);
  RecordInputs(1);
  ExpectContained();
}

}  // namespace
}  // namespace hostile
