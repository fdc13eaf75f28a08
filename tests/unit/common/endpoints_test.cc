// Hosts of the deployment file: which values are hosts, and what a file does to the endpoints.

#include "common/endpoints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/irregular_files.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(HostValueTest, AcceptsHostNamesAndAddressesWithAnOptionalPort) {
  struct Case {
    const char* value;
    bool valid;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"www.example.com", true},
           {"login.example.com:8080", true},
           {"localhost", true},
           {"127.0.0.1", true},
           {"127.0.0.1:65535", true},
           {"[::1]", true},
           {"[::1]:8080", true},
           {"game-1.example.com", true},
           {"", false},
           {"example.com:", false},
           {"example.com:0", false},
           {"example.com:65536", false},
           {"example.com:080", false},
           {"example.com:80:81", false},
           {"example.com/path", false},
           {"user@example.com", false},
           {"http://example.com", false},
           {"exa mple.com", false},
           {"-bad.example.com", false},
           {"bad-.example.com", false},
           {"a..b", false},
           {"example.com.", false},
           {"256.1.1.1", false},
           {"1.2.3", false},
           {"[::1", false},
           {"[zz::1]", false},
           {"example.com?x=1", false},
           {"example.com#x", false},
           {"ex\xC3\xA4mple.com", false},
       }) {
    EXPECT_EQ(IsValidHost(c.value), c.valid) << '"' << c.value << '"';
  }
}

class DeploymentFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& content) {
    const std::string path = folder + "/deployment.ini";
    std::ofstream(path) << content;
    return path;
  }
  test_support::TempFolder scratch;
  std::string folder = scratch.path().string();
};

TEST_F(DeploymentFileTest, SetsTheHostsAndKeepsSchemesPathsAndQueries) {
  LoadDeploymentFile(
      Write("# The demo deployment\n"
            "[other]\nhome=ignored.example.com\n"
            "[hosts]\n"
            "home=www.velk.test\n"
            "payment = pay.velk.test\n"
            "login=127.0.0.1:8080\n"
            "game=game.velk.test:81\n"));
  EXPECT_EQ(HOME_PAGE_URL, "https://www.velk.test/velk");
  EXPECT_EQ(PAYMENT_PAGE_URL, "http://pay.velk.test/?payway=10&name=velk");
  EXPECT_EQ(LOGIN_PAGE_URL, "http://127.0.0.1:8080/zivoziz/velk/login/index.php");
  EXPECT_EQ(GAME_PAGE_URL, "http://game.velk.test:81/velk-comm-new/index.html");
}

TEST_F(DeploymentFileTest, AMalformedValueKeepsTheBuiltInHostAndSaysSo) {
  testing::internal::CaptureStderr();
  LoadDeploymentFile(
      Write("[hosts]\ngame=evil.test/velk-comm-new/index.html?x=\n"
            "login=login.velk.test\n"));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(GAME_PAGE_URL, "http://game.example.com/velk-comm-new/index.html");
  EXPECT_EQ(LOGIN_PAGE_URL, "http://login.velk.test/zivoziz/velk/login/index.php");
  EXPECT_NE(errors.find("game="), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(DeploymentFileTest, AMissingFileKeepsEveryBuiltInHostSilently) {
  testing::internal::CaptureStderr();
  LoadDeploymentFile(folder + "/missing.ini");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(HOME_PAGE_URL, "https://www.example.com/velk");
  EXPECT_EQ(PAYMENT_PAGE_URL, "http://pay.example.com/?payway=10&name=velk");
  EXPECT_EQ(LOGIN_PAGE_URL, "http://login.example.com/zivoziz/velk/login/index.php");
  EXPECT_EQ(GAME_PAGE_URL, "http://game.example.com/velk-comm-new/index.html");
}

// A file that is there but cannot be used keeps all four built-in hosts, even where some of its
// lines would have been good, and says once what was wrong.
TEST_F(DeploymentFileTest, AnUnusableFileKeepsEveryBuiltInHostAndSaysWhyOnce) {
  const std::string good = "[hosts]\nlogin=login.velk.test\n";
  struct Case {
    std::string content;
    const char* reason;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" + good, "starts with a UTF-8 byte-order mark, which key files do not allow"},
      {good + "just words\n", "is not a key file: line 3 is not key=value"},
      {good + "=value\n", "is not a key file: line 3 is not key=value"},
      {"login=login.velk.test\n" + good, "is not a key file: line 1 comes before any [group]"},
      {good + "[broken\n", "is not a key file: line 3 is not a [group] header"},
      {"[servers]\nlogin=login.velk.test\n", "has no [hosts] group"},
      {"", "has no [hosts] group"},
      {good + std::string(70 * 1024, '#'), "is larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string path = Write(c.content);
    testing::internal::CaptureStderr();
    LoadDeploymentFile(path);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LOGIN_PAGE_URL, "http://login.example.com/zivoziz/velk/login/index.php");
    EXPECT_EQ(errors, "velk-launcher: " + path + " " + c.reason + "; using the built-in hosts\n");
  }
}

TEST_F(DeploymentFileTest, OnlyARegularFileIsRead) {
  struct Case {
    std::string path;
    const char* reason;
  };
  // Reading the FIFO would wait for a writer for ever; the folder would read as empty. Where the
  // system has no FIFOs or device files, the folder is left.
  std::vector<Case> cases{Case{folder, "is a folder, not a file"}};
  for (const std::string& special :
       {test_support::MakeFifo(folder, "fifo.ini"), test_support::EndlessDevice()}) {
    if (!special.empty()) cases.push_back(Case{special, "is not a regular file"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStderr();
    LoadDeploymentFile(c.path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "velk-launcher: " + c.path + " " + c.reason + "; using the built-in hosts\n");
    EXPECT_EQ(GAME_PAGE_URL, "http://game.example.com/velk-comm-new/index.html");
  }
}

}  // namespace
