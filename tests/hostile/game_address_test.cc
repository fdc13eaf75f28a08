// Addresses that try to fool the game hand-off, with the real launcher and engine: game-page
// addresses far too long for the hand-off, and addresses that look like the game page but do not
// hold its exact text. The launcher hands off only an address that holds the game page's address
// byte for byte and fits the hand-off, and then only once.

#include <cctype>
#include <ostream>
#include <thread>

#include "tests/hostile/hostile_session.h"

namespace hostile {
namespace {

using namespace std::chrono_literals;

// The hand-off carries "--url=" and the address in 2048 bytes with a terminating zero byte.
constexpr std::size_t LONGEST_ADDRESS = 2048 - 6 - 1;

// How often standard error says that an address was too long to hand off.
std::size_t TooLongNotices(const std::string& diagnostics) {
  std::size_t count = 0;
  const std::string notice = "not starting the game: its address is ";
  for (std::size_t at = diagnostics.find(notice); at != std::string::npos;
       at = diagnostics.find(notice, at + 1)) {
    ++count;
  }
  return count;
}

class GameAddressTest : public HostileTest {};

TEST_F(GameAddressTest, AGamePageAddressOf100KiBIsNotHandedOff) {
  const std::string game = "http://" + pages.HostPort() + GAME_PATH;
  const std::string filler(100 * 1024, 'a');
  // The long part is a fragment, which never goes to the server, so the pages load; the last
  // address puts it into the query, which the server does not take.
  const std::string inFragment = game + "#" + filler;
  const std::string inOtherPage = "http://" + pages.HostPort() + "/other#next=" + game + filler;
  const std::string inQuery = game + "?x=" + filler;
  pages.SetPage("/other", ColouredPage("#202020"));
  // Two sub-frames, then the main frame, whose game page then leaves for the long query.
  pages.SetPage(GAME_PATH, ColouredPage("#203020",
                                        "<script>if(top===self)setTimeout(function(){"
                                        "location.replace(" +
                                            ScriptString(inQuery) + ")},500)</script>"));
  pages.SetPage(LOGIN_PATH,
                ColouredPage("#304050", "<iframe src=" + ScriptString(inFragment) + "></iframe>" +
                                            "<iframe src=" + ScriptString(inOtherPage) +
                                            "></iframe><script>setTimeout(function(){location."
                                            "replace(" +
                                            ScriptString(inFragment) + ")},2000)</script>"));
  Start();
  EXPECT_TRUE(WaitUntil([&] { return TooLongNotices(launcher->ReadStderr()) >= 4; }, 30s))
      << "requests: " << RequestCount(GAME_PATH) << ", notices "
      << TooLongNotices(launcher->ReadStderr());
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(launcher->GameStarts().empty());
  RecordInputs(4);
  ExpectContained();
}

struct Boundary {
  const char* name;
  std::size_t length;
  bool handsOff;
  friend void PrintTo(const Boundary& boundary, std::ostream* out) { *out << boundary.name; }
};

class GameAddressBoundaryTest : public HostileTest,
                                public ::testing::WithParamInterface<Boundary> {};

// The longest address that fits reaches the game client whole; one byte more is not handed off.
TEST_P(GameAddressBoundaryTest, OnlyAnAddressThatFitsIsHandedOffWhole) {
  std::string address = "http://" + pages.HostPort() + GAME_PATH + "?x=";
  address += std::string(GetParam().length - address.size(), 'b');
  ASSERT_EQ(address.size(), GetParam().length);
  pages.SetPage(GAME_PATH, ColouredPage("#40c040"));
  pages.SetPage(LOGIN_PATH, "<script>location.replace(" + ScriptString(address) + ")</script>");
  Start();
  if (GetParam().handsOff) {
    const bool started = WaitUntil([&] { return !launcher->GameStarts().empty(); }, 20s);
    ASSERT_TRUE(started) << "stderr: " << launcher->ReadStderr();
    EXPECT_EQ(launcher->GameStarts(), std::vector<std::string>{"--url=" + address});
    EXPECT_EQ(launcher->WaitForExit(15s), 0);
    ExpectNothingWrittenOutsideDocuments();
  } else {
    EXPECT_TRUE(WaitForAreaColour(0x40, 0xc0, 0x40)) << "stderr: " << launcher->ReadStderr();
    std::this_thread::sleep_for(1s);
    EXPECT_GE(TooLongNotices(launcher->ReadStderr()), 1u) << launcher->ReadStderr();
    ExpectContained();
  }
  RecordInputs(1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, GameAddressBoundaryTest,
                         ::testing::Values(Boundary{"Longest", LONGEST_ADDRESS, true},
                                           Boundary{"OneTooLong", LONGEST_ADDRESS + 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every address goes through the page server as the launcher's proxy, so a host of any name
// reaches it, and a page of the server's leads from one address to the next.
class LookAlikeTest : public HostileTest {
 protected:
  static constexpr const char* GAME_HOST = "velk-game.test";

  // Addresses that look like the game page but do not hold "http://velk-game.test" followed by
  // the game page's path, even as the engine writes them. (The engine writes the scheme and the
  // host in lower case, leaves out a default port and drops user information before the game
  // host, so such variants are the game page itself and are not tried here.)
  static std::vector<std::string> LookAlikes() {
    const std::string game = std::string(GAME_HOST);
    const std::string path = GAME_PATH;
    return {
        // Other hosts that end or start like the game's.
        "http://" + game + ".evil.test" + path,
        "http://x" + game + path,
        "http://" + game + "." + path,
        "http://" + game + ":8080" + path,
        "http://velk-g\xD0\xB0me.test" + path,  // a Cyrillic letter a
        "http://evil.test/" + game + path,
        // User information that looks like the game's host.
        "http://" + game + "@evil.test" + path,
        "http://" + game + ":secret@evil.test" + path,
        // Letter case and encodings of the path.
        "http://" + game + "/VELK-COMM-NEW/index.html",
        "http://" + game + "/velk-comm-new/INDEX.HTML",
        "http://" + game + "/Velk-comm-new/index.html",
        "http://" + game + "/velk-comm-new/index.htm",
        "http://" + game + "/velk%2Dcomm-new/index.html",
        "http://" + game + "/velk-comm-new/index%2Ehtml",
        "http://" + game + "/velk-comm-new%2Findex.html",
        "http://" + game + "//velk-comm-new/index.html",
        "http://" + game + "/x" + path,
        "http://" + game + "/velk-comm-new/%20index.html",
        // The secure page, inside the address of another page.
        "http://evil.test/?next=https://" + game + path,
    };
  }

  // Adds the step number to an address's query, before any fragment.
  static std::string WithStep(const std::string& address, std::size_t step) {
    const std::size_t hash = address.find('#');
    const std::string before = address.substr(0, hash);
    const std::string after = hash == std::string::npos ? "" : address.substr(hash);
    return before + (before.find('?') == std::string::npos ? "?" : "&") +
           "step=" + std::to_string(step) + after;
  }

  // Starts the launcher with every page (at any host) leading the main frame through `chain`,
  // one step at a time, after the login page has shown every look-alike in a sub-frame.
  void StartChain(const std::vector<std::string>& chain) {
    std::string list = "[";
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (i > 0) list += ',';
      list += ScriptString(chain[i]);
    }
    list += "]";
    pages.ServeEverything(test_support::ScriptedServer::Page(ColouredPage(
        "#603030", "<script>var chain=" + list +
                       ";if(top===self){var step=+(new URLSearchParams(location.search)."
                       "get('step')||0);if(step+1<chain.length)setTimeout(function(){"
                       "location.replace(chain[step+1])},150)}</script>")));
    std::string frames;
    for (const std::string& address : LookAlikes()) {
      frames += "<iframe src=" + ScriptString(address) + "></iframe>";
    }
    pages.SetPage(LOGIN_PATH, ColouredPage("#304050", frames +
                                                          "<script>setTimeout(function(){location."
                                                          "replace(chain0)},3000);var chain0=" +
                                                          ScriptString(chain[0]) + "</script>"));
    gui::Deployment deployment;
    deployment.arguments = {"--proxy-type=named", "--proxy-config=" + pages.HostPort()};
    Start(GAME_HOST, deployment);
  }

  // Whether the server was asked for the step of the chain.
  bool Reached(std::size_t step) {
    const std::string marker = "step=" + std::to_string(step);
    for (const std::string& address : pages.RequestedAddresses()) {
      const std::size_t at = address.find(marker);
      if (at != std::string::npos &&
          (at + marker.size() == address.size() || !std::isdigit(address[at + marker.size()]))) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(LookAlikeTest, LookAlikesInSubFramesAndTheMainFrameDoNotHandOff) {
  std::vector<std::string> chain;
  for (const std::string& address : LookAlikes()) chain.push_back(WithStep(address, chain.size()));
  // The secure game page last: there is no server for it, so the chain ends on its failed page.
  chain.push_back(WithStep("https://" + std::string(GAME_HOST) + GAME_PATH, chain.size()));
  StartChain(chain);
  EXPECT_TRUE(WaitUntil([&] { return Reached(chain.size() - 2); }, 60s))
      << "the chain stopped; addresses: " << ::testing::PrintToString(pages.RequestedAddresses())
      << "\nstderr: " << launcher->ReadStderr();
  for (std::size_t step = 0; step + 1 < chain.size(); ++step) {
    EXPECT_TRUE(Reached(step)) << chain[step];
  }
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(launcher->GameStarts().empty()) << ::testing::PrintToString(launcher->GameStarts());
  RecordInputs(LookAlikes().size() + chain.size());
  ExpectContained();
}

// The same chain ending on the game page itself hands off exactly once, with the game page's
// address: had any look-alike before it handed off, the one start would carry that address.
TEST_F(LookAlikeTest, TheGamePageAfterTheLookAlikesHandsOffOnceWithItsOwnAddress) {
  std::vector<std::string> chain;
  for (const std::string& address : LookAlikes()) chain.push_back(WithStep(address, chain.size()));
  const std::string game = WithStep("http://" + std::string(GAME_HOST) + GAME_PATH, chain.size());
  chain.push_back(game);
  StartChain(chain);
  ASSERT_TRUE(WaitUntil([&] { return !launcher->GameStarts().empty(); }, 60s))
      << "addresses: " << ::testing::PrintToString(pages.RequestedAddresses())
      << "\nstderr: " << launcher->ReadStderr();
  EXPECT_EQ(launcher->GameStarts(), std::vector<std::string>{"--url=" + game});
  EXPECT_EQ(launcher->WaitForExit(15s), 0);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(launcher->GameStarts().size(), 1u);
  ExpectNothingWrittenOutsideDocuments();
  RecordInputs(chain.size());
}

}  // namespace
}  // namespace hostile
