// Tests of the server's path and log rules on their own, for the cases that no HTTP request
// can carry because libsoup normalises the request path first.

#include <gtest/gtest.h>

#include <fstream>

#include "demo/server/extra_dir.h"
#include "demo/server/request_log.h"
#include "tests/support/temp_folder.h"

namespace demo::testing {
namespace {

using test_support::TempFolder;

TEST(ExtraDirRules, DotDotSegmentsAreRefusedEvenWhenTheyStayInside) {
  TempFolder temp;
  std::filesystem::create_directories(temp.path() / "public" / "sub");
  std::ofstream(temp.path() / "public" / "page.html") << "inside";
  std::ofstream(temp.path() / "secret.txt") << "SECRET";
  std::string error;
  const std::optional<ExtraDir> dir = ExtraDir::Open((temp.path() / "public").string(), error);
  ASSERT_TRUE(dir.has_value()) << error;

  EXPECT_EQ(dir->Resolve("page.html"),
            std::filesystem::canonical(temp.path() / "public" / "page.html"));
  // This path leads back to the existing public/page.html, so only the ".." segment itself can be
  // the reason for refusal.
  EXPECT_EQ(dir->Resolve("./sub/../page.html"), std::nullopt);
  // The first two paths lead to the secret.txt created above, so a missing file cannot explain
  // their refusal. "sub/.." names the root itself, and the last path leaves the root and comes
  // back.
  for (const char* path :
       {"../secret.txt", "sub/../../secret.txt", "..", "sub/..", "../public/page.html"}) {
    EXPECT_EQ(dir->Resolve(path), std::nullopt) << path;
  }
}

TEST(ExtraDirRules, OpeningAFileOrAMissingFolderFails) {
  TempFolder temp;
  std::ofstream(temp.path() / "file") << "x";
  // One root exists but is not a folder, the other does not exist; both must fail and name the
  // root in the error.
  for (const auto& root : {temp.path() / "file", temp.path() / "missing"}) {
    std::string error;
    EXPECT_EQ(ExtraDir::Open(root.string(), error), std::nullopt) << root;
    EXPECT_NE(error.find(root.string()), std::string::npos) << error;
  }
}

TEST(MaskSecretsRules, MasksOnlyTheValuesOfSecretParameters) {
  // Names must match whole, so "xtoken" and "passwordx" stay. An empty value after "=" is still
  // masked, a bare "token" has no value to mask, and the empty part in "&&" is kept.
  const std::pair<const char*, const char*> cases[] = {
      {"token=abc&account=demo", "token=***&account=demo"},
      {"account=demo&password=velk2026", "account=demo&password=***"},
      {"password=a&password=b", "password=***&password=***"},
      {"token=", "token=***"},
      {"token", "token"},
      {"xtoken=abc&passwordx=1", "xtoken=abc&passwordx=1"},
      {"a=1&&b=2", "a=1&&b=2"},
  };
  for (const auto& [query, masked] : cases) EXPECT_EQ(MaskSecrets(query), masked) << query;
}

}  // namespace
}  // namespace demo::testing
