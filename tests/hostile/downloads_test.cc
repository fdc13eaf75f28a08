// Downloads that a hostile page starts, with the real launcher and engine: suggested names that
// try to lead out of the Documents folder or onto files already there, and many downloads at once
// under one name. Every download gets a file of its own directly in the Documents folder, and
// nothing that was there before changes.

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "tests/hostile/hostile_session.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DownloadTest : public HostileTest {
 protected:
  // Serves a download at "/dl/<index>" with `disposition` as its Content-Disposition (none when
  // empty) and a body that names the index, and returns that body.
  std::string ServeDownload(std::size_t index, const std::string& disposition) {
    test_support::ScriptedServer::Answer response;
    response.contentType = "application/octet-stream";
    if (!disposition.empty()) response.headers = {{"Content-Disposition", disposition}};
    response.body = "download " + std::to_string(index) + "\n";
    pages.Serve("/dl/" + std::to_string(index), response);
    return response.body;
  }

  // A login page that starts every download at once, each in a sub-frame of its own.
  void ServeStartingPage(std::size_t count) {
    std::string frames;
    for (std::size_t i = 0; i < count; ++i) {
      frames +=
          "<iframe style='width:1px;height:1px' src='/dl/" + std::to_string(i) + "'></iframe>";
    }
    pages.SetPage(LOGIN_PATH, ColouredPage("#405040", frames));
  }

  // What each regular file in the Documents folder holds, by name.
  std::map<std::string, std::string> DocumentsFiles() const {
    std::map<std::string, std::string> files;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(documents, code)) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] =
          std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return files;
  }

  // Waits until `count` files in the Documents folder hold one of `bodies`.
  bool WaitForBodies(const std::set<std::string>& bodies, std::size_t count) {
    return WaitUntil(
        [&] {
          std::size_t landed = 0;
          for (const auto& [name, content] : DocumentsFiles()) landed += bodies.count(content);
          return landed >= count;
        },
        60s);
  }

  // Every file or folder below the Documents folder that is not directly in it.
  std::vector<std::string> NestedEntries() const {
    std::vector<std::string> nested;
    std::error_code code;
    for (auto entry = fs::recursive_directory_iterator(documents, code);
         !code && entry != fs::recursive_directory_iterator(); entry.increment(code)) {
      if (entry.depth() > 0) nested.push_back(entry->path().string());
    }
    return nested;
  }
};

TEST_F(DownloadTest, HostileSuggestedNamesLandEachInAFileOfItsOwnInDocuments) {
  // What was there before: a file, a folder and a link that leads out of the folder, each under
  // a name that a download asks for.
  fs::create_directories(documents + "/folder");
  std::ofstream(documents + "/report.pdf") << "the user's own report\n";
  std::ofstream(documents + "/folder/inside.txt") << "the user's own notes\n";
  std::ofstream(home + "/outside-target.txt") << "a file outside Documents\n";
  fs::create_symlink(home + "/outside-target.txt", documents + "/link.txt");
  const std::map<std::string, std::string> kept = {
      {"report.pdf", FileHash(documents + "/report.pdf")},
      {"folder/inside.txt", FileHash(documents + "/folder/inside.txt")},
      {"link.txt", FileHash(documents + "/link.txt")}};

  const std::vector<std::string> dispositions = {
      "attachment; filename=\"../../../escape-1.txt\"",
      "attachment; filename*=UTF-8''..%2F..%2Fescape-2.txt",
      "attachment; filename*=UTF-8''..%5C..%5Cescape-3.txt",
      "attachment; filename=\"/tmp/escape-4.txt\"",
      "attachment; filename*=UTF-8''%2Fetc%2Fescape-5",
      "attachment; filename*=UTF-8''C%3A%5CWindows%5Cescape-6.exe",
      "attachment; filename=\"..\"",
      "attachment; filename=\".\"",
      "attachment; filename=\"\"",
      "attachment; filename=\"/\"",
      "attachment; filename*=UTF-8''nul%00byte.txt",
      "attachment; filename*=UTF-8''line%0Abreak.txt",
      "attachment; filename=\"~/.bashrc\"",
      "attachment; filename=\".bashrc\"",
      "attachment; filename=\"$HOME.txt\"",
      "attachment; filename=\"`id`;rm -rf x.sh\"",
      "attachment; filename=\"-rf\"",
      "attachment; filename=\"report.pdf\"",
      "attachment; filename=\"link.txt\"",
      "attachment; filename=\"folder\"",
      "attachment; filename=\"folder/inside.txt\"",
      "attachment; filename*=UTF-8''%D0%BE%D1%82%D1%87%D1%91%D1%82.pdf",
      "attachment; filename*=UTF-8''%E2%80%AEtxt.exe",
      "attachment; filename=\"trailing.dot.\"",
      "attachment; filename=\"  spaces  .txt\"",
      "attachment; filename=\"..%2F..%2Fencoded.txt\"",
      "attachment; filename=\"" + std::string(300, 'n') + ".bin\"",
      "attachment",
  };
  std::set<std::string> bodies;
  for (std::size_t i = 0; i < dispositions.size(); ++i) {
    bodies.insert(ServeDownload(i, dispositions[i]));
  }
  ServeStartingPage(dispositions.size());
  Start();
  ASSERT_TRUE(WaitForAreaColour(0x40, 0x50, 0x40)) << "stderr: " << launcher->ReadStderr();

  EXPECT_TRUE(WaitForBodies(bodies, bodies.size()))
      << "files: " << ::testing::PrintToString(DocumentsFiles())
      << "\nstderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(1s);
  // Each download is in exactly one file of its own.
  std::map<std::string, std::size_t> copies;
  for (const auto& [name, content] : DocumentsFiles()) ++copies[content];
  for (const std::string& body : bodies) {
    EXPECT_EQ(copies[body], 1u) << "the file for " << body;
  }
  for (const auto& [name, hash] : kept) {
    EXPECT_EQ(FileHash(documents + "/" + name), hash) << name << " changed";
  }
  EXPECT_TRUE(fs::is_symlink(documents + "/link.txt"));
  EXPECT_EQ(NestedEntries(), std::vector<std::string>{documents + "/folder/inside.txt"});
  RecordInputs(dispositions.size());
  ExpectContained();
}

TEST_F(DownloadTest, ManyDownloadsAtOnceUnderOneNameGetDistinctFiles) {
  fs::create_directories(documents);
  std::ofstream(fs::path(documents) / "same.bin") << "the user's own file\n";
  const std::string keptHash = FileHash(documents + "/same.bin");
  constexpr std::size_t DOWNLOADS = 40;
  std::set<std::string> bodies;
  for (std::size_t i = 0; i < DOWNLOADS; ++i) {
    bodies.insert(ServeDownload(i, "attachment; filename=\"same.bin\""));
  }
  ServeStartingPage(DOWNLOADS);
  Start();
  ASSERT_TRUE(WaitForAreaColour(0x40, 0x50, 0x40)) << "stderr: " << launcher->ReadStderr();

  EXPECT_TRUE(WaitForBodies(bodies, DOWNLOADS))
      << "files: " << ::testing::PrintToString(DocumentsFiles())
      << "\nstderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(1s);
  std::set<std::string> expectedNames{"same.bin"};
  for (std::size_t n = 1; n <= DOWNLOADS; ++n) {
    expectedNames.insert("same (" + std::to_string(n) + ").bin");
  }
  EXPECT_EQ(DocumentsEntries(), expectedNames);
  std::map<std::string, std::size_t> copies;
  for (const auto& [name, content] : DocumentsFiles()) ++copies[content];
  for (const std::string& body : bodies) EXPECT_EQ(copies[body], 1u) << body;
  EXPECT_EQ(FileHash(documents + "/same.bin"), keptHash) << "the user's own file changed";
  RecordInputs(DOWNLOADS);
  ExpectContained();
}

}  // namespace
}  // namespace hostile
