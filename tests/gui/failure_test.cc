// When something goes wrong, the player is told and has a way on: the real launcher in a
// deployment folder of its own, with artwork, deployment files and game clients broken the ways a
// publisher or a disk can break them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/launcher_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/gui/run_command.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

namespace gui {

using test_support::X11Probe;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The launcher's caption, which its messages carry too.
constexpr const char* CAPTION = "Velkaran";

using test_support::WaitUntil;

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian(Crc32(type + data));
}

// A well-formed PNG of a few hundred bytes whose header declares `width` x `height` pixels of
// 8-bit RGBA, with one compressed row of data: a decoder that believes the header allocates the
// whole image before it finds the data short.
std::string AbsurdPng(std::uint32_t width, std::uint32_t height) {
  const std::string header =
      BigEndian(width) + BigEndian(height) + std::string("\x08\x06\0\0\0", 5);
  // A zlib stream of stored blocks would be long; an empty deflate stream is enough.
  const std::string data("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", data) +
         Chunk("IEND", "");
}

// A real PNG of `width` x `height` black pixels, one bit each, that any decoder decodes in full:
// a few megabytes of file for a 8192 x 8192 image, which takes a quarter of a gigabyte for each
// decoded copy. Its zlib stream is stored blocks, so the test needs no compressor.
std::string BlackPng(std::uint32_t width, std::uint32_t height) {
  const std::string header =
      BigEndian(width) + BigEndian(height) + std::string("\x01\x00\0\0\0", 5);
  // Each row is its filter byte (none) and its bits.
  const std::size_t rowBytes = 1 + (width + 7) / 8;
  const std::string raw(rowBytes * height, '\0');
  std::string stream("\x78\x01", 2);
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + length == raw.size();
    stream += static_cast<char>(last ? 1 : 0);
    stream += static_cast<char>(length & 0xFF);
    stream += static_cast<char>(length >> 8);
    stream += static_cast<char>(~length & 0xFF);
    stream += static_cast<char>((~length >> 8) & 0xFF);
    stream.append(raw, at, length);
    at += length;
  }
  // Adler-32 of all zero bytes: a stays 1, b grows by 1 for each byte.
  const std::uint32_t b = static_cast<std::uint32_t>(raw.size() % 65521);
  stream += BigEndian((b << 16) | 1u);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", stream) +
         Chunk("IEND", "");
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void MakeFifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// The launcher's peak resident memory (VmHWM), in KiB; 0 when it cannot be read.
long PeakMemoryKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Far below the gigabytes that a believed header would take, and above what the launcher with
// its engine takes.
constexpr long MEMORY_BOUND_KIB = 400 * 1024;

// A login page that leads straight to the game page, for the cases of the hand-off.
std::string LeadsToTheGame() {
  return "<html><body><script>location.replace('" + std::string(GAME_PATH) +
         "')</script></body></html>";
}

struct MessageCase {
  const char* name;
  // What the message must name, below the deployment folder ("" for the folder itself).
  const char* namedPath;
  int exitCode;
  // Whether the case needs the login page to lead to the game page.
  bool handsOff;
  std::function<void(Deployment&)> breakIt;
  friend void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }
};

class MessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, AModalMessageNamesThePathAndTheLauncherEndsWithAFailureOnceItIsDismissed) {
  const MessageCase& c = GetParam();
  X11Probe x11;
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, LeadsToTheGame());
  pages.SetPage(GAME_PATH, "<html><body>game</body></html>");
  Deployment deployment;
  deployment.deploymentFile = DeploymentFor(pages.HostPort());
  c.breakIt(deployment);
  LauncherProcess launcher(deployment);

  // The message is the launcher's window captioned like it, of another class than the main
  // window's.
  std::optional<::Window> message;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (::Window window : x11.FindWindowsByTitle(CAPTION)) {
          if (x11.GetClassName(window) != "VELK") message = window;
        }
        return message.has_value() || !launcher.IsRunning();
      },
      20s))
      << "no message; stderr: " << launcher.ReadStderr();
  ASSERT_TRUE(message.has_value()) << "the launcher ended; stderr: " << launcher.ReadStderr();
  EXPECT_TRUE(x11.HasNetWmState(*message, "_NET_WM_STATE_MODAL"));
  if (c.handsOff) {
    const auto mains = x11.FindWindowsByClass("VELK");
    ASSERT_EQ(mains.size(), 1u);
    EXPECT_EQ(x11.GetTransientFor(*message), mains.front()) << "it stands over the launcher";
  }
  EXPECT_LT(PeakMemoryKiB(launcher.pid()), MEMORY_BOUND_KIB);
  x11.SaveScreenshot(
      (fs::temp_directory_path() / ("velk-message-" + std::to_string(c.exitCode) + ".png"))
          .string());

  // Its text, copied as a player would pass it on, names the path.
  std::this_thread::sleep_for(300ms);
  RunCommand("xdotool key ctrl+c");
  const std::string text = x11.ReadClipboardText(5s).value_or("");
  const std::string path = (fs::path(launcher.folder()) / c.namedPath).string();
  EXPECT_NE(text.find(c.namedPath[0] == '\0' ? launcher.folder() : path), std::string::npos)
      << text;
  EXPECT_TRUE(launcher.IsRunning()) << "it waits for the player";

  RunCommand("xdotool key Return");
  EXPECT_EQ(launcher.WaitForExit(10s), c.exitCode) << "stderr: " << launcher.ReadStderr();
  EXPECT_TRUE(launcher.GameStarts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MessageTest,
    ::testing::Values(MessageCase{"no bg.png", "", 2, false,
                                  [](Deployment& d) { d.missingArtwork = {"bg.png"}; }},
                      MessageCase{"bg.png a FIFO", "", 2, false,
                                  [](Deployment& d) {
                                    d.prepare = [](const std::string& folder) {
                                      MakeFifo(folder + "/bg.png");
                                    };
                                  }},
                      MessageCase{"bg.png declaring 65535 x 65535", "", 2, false,
                                  [](Deployment& d) {
                                    d.prepare = [](const std::string& folder) {
                                      Write(folder + "/bg.png", AbsurdPng(65535, 65535));
                                    };
                                  }},
                      MessageCase{"a real bg.png of 8192 x 8192", "", 2, false,
                                  [](Deployment& d) {
                                    d.prepare = [](const std::string& folder) {
                                      Write(folder + "/bg.png", BlackPng(8192, 8192));
                                    };
                                  }},
                      MessageCase{"a real bg.png wider than the 1280 x 800 screen", "", 2, false,
                                  [](Deployment& d) {
                                    d.prepare = [](const std::string& folder) {
                                      Write(folder + "/bg.png", BlackPng(1600, 600));
                                    };
                                  }},
                      MessageCase{"no game client", "game/cefsimple", 3, true,
                                  [](Deployment& d) { d.withGameClient = false; }},
                      MessageCase{"a game client that is not executable", "game/cefsimple", 3, true,
                                  [](Deployment& d) {
                                    d.prepare = [](const std::string& folder) {
                                      fs::permissions(folder + "/game/cefsimple",
                                                      fs::perms::owner_read);
                                    };
                                  }},
                      MessageCase{"a game client that is no program", "game/cefsimple", 3, true,
                                  [](Deployment& d) {
                                    d.prepare = [](const std::string& folder) {
                                      Write(folder + "/game/cefsimple", "not a program\n");
                                    };
                                  }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Damaged artwork other than the background is left out of the skin, with one line saying which
// and why; the launcher shows as before and takes no more memory than usual.
TEST(ArtworkTest, AnImageThatCannotBeUsedIsLeftOutWithOneLine) {
  struct Case {
    const char* file;
    const char* reason;
    std::function<void(const std::string&)> breakIt;
  };
  const Case cases[] = {
      {"close.png", "is not a regular file",
       [](const std::string& folder) { MakeFifo(folder + "/close.png"); }},
      {"mini.png", "is larger than 1280 x 800 pixels",
       [](const std::string& folder) { Write(folder + "/mini.png", AbsurdPng(20000, 20000)); }},
      {"btweb.png", "is not a PNG image",
       [](const std::string& folder) { Write(folder + "/btweb.png", "GIF89a"); }},
  };
  // The cases share nothing, so they run side by side.
  std::vector<std::unique_ptr<LauncherProcess>> launchers;
  for (const Case& c : cases) {
    Deployment deployment;
    deployment.withEngineModule = false;
    deployment.prepare = c.breakIt;
    launchers.push_back(std::make_unique<LauncherProcess>(deployment));
  }
  X11Probe x11;
  EXPECT_TRUE(WaitUntil([&] { return x11.FindWindowsByClass("VELK").size() == 3; }, 20s));
  for (std::size_t i = 0; i < launchers.size(); ++i) {
    SCOPED_TRACE(cases[i].file);
    LauncherProcess& launcher = *launchers[i];
    EXPECT_TRUE(launcher.IsRunning());
    const std::string errors = launcher.ReadStderr();
    const std::string line = std::string("the skin image ") + cases[i].file;
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_NE(errors.find(cases[i].reason), std::string::npos) << errors;
    EXPECT_EQ(errors.find(line), errors.rfind(line)) << "one line: " << errors;
    EXPECT_LT(PeakMemoryKiB(launcher.pid()), MEMORY_BOUND_KIB);
  }
}

// Every deployment file that cannot be used gets one line saying what was wrong, and the
// launcher starts on its built-in hosts without waiting on it.
TEST(DeploymentFileTest, EveryUnusableFileGetsOneLine) {
  struct Case {
    const char* what;
    std::string content;
    std::function<void(const std::string&)> breakIt;
  };
  const std::string hosts = DeploymentFor("127.0.0.1:1");
  const Case cases[] = {
      {"is not a key file: line 1 is not key=value", "home www.example.com\n", {}},
      {"starts with a UTF-8 byte-order mark", "\xEF\xBB\xBF" + hosts, {}},
      {"has no [hosts] group", "[servers]\nhome=www.example.com\n", {}},
      {"is not a key file: line 1 comes before any [group]", "home=www.example.com\n" + hosts, {}},
      {"is a folder, not a file", "",
       [](const std::string& folder) { fs::create_directory(folder + "/deployment.ini"); }},
      {"is not a regular file", "",
       [](const std::string& folder) { MakeFifo(folder + "/deployment.ini"); }},
  };
  std::vector<std::unique_ptr<LauncherProcess>> launchers;
  for (const Case& c : cases) {
    Deployment deployment;
    deployment.withEngineModule = false;
    deployment.deploymentFile = c.content;
    deployment.prepare = c.breakIt;
    launchers.push_back(std::make_unique<LauncherProcess>(deployment));
  }
  X11Probe x11;
  EXPECT_TRUE(WaitUntil([&] { return x11.FindWindowsByClass("VELK").size() == 6; }, 20s))
      << "not every launcher showed its window";
  for (std::size_t i = 0; i < launchers.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string errors = launchers[i]->ReadStderr();
    const std::string line = launchers[i]->folder() + "/deployment.ini " + cases[i].what;
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_NE(errors.find("; using the built-in hosts\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("deployment.ini"), errors.rfind("deployment.ini")) << "one line";
  }
}

// The browser's own keys on the login page: Alt+Left goes back, F5 and Ctrl+R reload.
class BrowsingKeysTest : public LauncherSessionTest {};

TEST_F(BrowsingKeysTest, AltLeftGoesBackAndF5OrCtrlRReload) {
  test_support::ScriptedServer pages;
  // The login page moves on to a second page once, so there is a page to go back to.
  pages.SetPage(LOGIN_PATH, ColouredPage("#2050a0",
                                         "<script>if (!sessionStorage.moved) {"
                                         "sessionStorage.moved = 1;"
                                         "setTimeout(function(){location.href='/second'}, 300)}"
                                         "</script>"));
  pages.SetPage("/second", ColouredPage("#a03020"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0xa0, 0x30, 0x20)) << "stderr: " << launcher->ReadStderr();
  x11.Click(ScreenX(AREA_WIDTH / 2), ScreenY(AREA_HEIGHT / 2));
  std::this_thread::sleep_for(300ms);

  auto loginRequests = [&] {
    std::size_t count = 0;
    for (const std::string& request : pages.RequestTargets()) count += request == LOGIN_PATH;
    return count;
  };
  RunCommand("xdotool key alt+Left");
  EXPECT_TRUE(WaitForAreaColour(0x20, 0x50, 0xa0, AREA_WIDTH / 2, AREA_HEIGHT / 2, 10s))
      << "Alt+Left did not go back";
  std::this_thread::sleep_for(500ms);
  for (const char* keys : {"F5", "ctrl+r"}) {
    const std::size_t before = loginRequests();
    RunCommand(std::string("xdotool key ") + keys);
    EXPECT_TRUE(WaitUntil([&] { return loginRequests() == before + 1; }, 10s))
        << keys << " did not reload";
    EXPECT_TRUE(WaitForAreaColour(0x20, 0x50, 0xa0, AREA_WIDTH / 2, AREA_HEIGHT / 2, 10s));
    std::this_thread::sleep_for(500ms);
  }
}

// A login page that cannot be loaded, whether nothing listens at its address or the address is
// refused before any request (a blocked port), gives way to the failed-load page with the
// address and the engine's code, in place of the skin's own browser area.
struct UnloadableLogin {
  const char* name;
  // The login host, made when the case runs.
  std::string (*host)();
  int code;
  friend void PrintTo(const UnloadableLogin& c, std::ostream* out) { *out << c.name; }
};

class UnloadableLoginTest : public LauncherSessionTest,
                            public ::testing::WithParamInterface<UnloadableLogin> {};

TEST_P(UnloadableLoginTest, TheFailedLoadPageTakesTheBrowserArea) {
  const std::string host = GetParam().host();
  Start(host);
  EXPECT_TRUE(WaitForAreaColour(0xff, 0xff, 0xff)) << "stderr: " << launcher->ReadStderr();
  const std::string expected = "Load of URL http://" + host + LOGIN_PATH +
                               " failed with error code " + std::to_string(GetParam().code) + ".";
  const std::string shown = WaitForShownText(expected);
  EXPECT_NE(shown.find(expected), std::string::npos)
      << shown << "\nstderr: " << launcher->ReadStderr();
  EXPECT_NE(shown.find("Load Failed"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Logins, UnloadableLoginTest,
    ::testing::Values(
        UnloadableLogin{"NothingListens",
                        [] { return "127.0.0.1:" + std::to_string(test_support::RefusingPort()); },
                        -102},
        UnloadableLogin{"ABlockedPort", [] { return std::string("127.0.0.1:1"); }, -311}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gui
