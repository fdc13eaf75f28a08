// The identity that tells launchers of one player and one deployment apart from the others.

#include "launcher/instance_identity.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// The session bus's rule for a well-known name: at most 255 characters, at least two elements
// separated by dots, each element of letters, digits, "_" and "-", none starting with a digit.
bool IsBusName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  int elements = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    const std::string element = name.substr(start, dot == std::string::npos ? dot : dot - start);
    if (element.empty() || std::isdigit(static_cast<unsigned char>(element[0]))) return false;
    for (const char c : element) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    }
    ++elements;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return elements >= 2;
}

TEST(InstanceIdentityTest, OneUserAndOneFolderGiveOneIdentity) {
  const std::string identity = MakeInstanceIdentity(1000, "/home/player/Games/Velkaran");
  EXPECT_EQ(identity, MakeInstanceIdentity(1000, "/home/player/Games/Velkaran"));
  EXPECT_EQ(identity.rfind("org.velkaran.Launcher.U1000.D", 0), 0u) << identity;
  EXPECT_NE(identity, MakeInstanceIdentity(1001, "/home/player/Games/Velkaran"));
  EXPECT_NE(identity, MakeInstanceIdentity(1000, "/home/player/Games/Velkaran2"));
  EXPECT_NE(identity, MakeInstanceIdentity(1000, "/home/player/Games/velkaran"));
  EXPECT_NE(MakeInstanceIdentity(10, "/a"), MakeInstanceIdentity(1, "0/a"));
}

TEST(InstanceIdentityTest, AnyFolderGivesANameTheBusAccepts) {
  for (const std::string& folder :
       {std::string(), std::string("/"), std::string("/opt/velk launcher/../game.d"),
        std::string("/home/玩家/游戏"), std::string("/tmp/$(reboot);rm -rf ~"),
        std::string(4096, 'x'), std::string("/with\nnewline\0zero", 18)}) {
    for (const std::uint32_t user : {0u, 1000u, 4294967295u}) {
      const std::string identity = MakeInstanceIdentity(user, folder);
      EXPECT_TRUE(IsBusName(identity)) << identity;
    }
  }
}

}  // namespace
