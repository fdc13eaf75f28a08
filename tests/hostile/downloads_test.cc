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

  // A login page that the player clicks for each download: the whole browser area is one
  // download link, which leads to the next "/dl/<index>" at each click. A page may start only a
  // few downloads on its own; the player's are theirs.
  void ServeClickingPage() {
    pages.SetPage(LOGIN_PATH,
                  ColouredPage("#405040",
                               "<a id=next download href='/dl/0' style='position:fixed;left:0;"
                               "top:0;width:100%;height:100%'></a><script>let n = 0;"
                               "next.addEventListener('click', () => { next.href = '/dl/' + n++; "
                               "});</script>"));
  }

  // Clicks the page `count` times, as the player would.
  void ClickDownloads(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      x11.Click(ScreenX(AREA_WIDTH / 2), ScreenY(AREA_HEIGHT / 2));
      std::this_thread::sleep_for(150ms);
    }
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
  ServeClickingPage();
  Start();
  ASSERT_TRUE(WaitForAreaColour(0x40, 0x50, 0x40)) << "stderr: " << launcher->ReadStderr();
  ClickDownloads(dispositions.size());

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
  ServeClickingPage();
  Start();
  ASSERT_TRUE(WaitForAreaColour(0x40, 0x50, 0x40)) << "stderr: " << launcher->ReadStderr();
  ClickDownloads(DOWNLOADS);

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

// A page's timer clicks 300 download links, each asking for a name of its own: the page gets at
// most five downloads in ten seconds and one line on standard error for the rest, the links keep
// the names they ask for, and the player's own click during that run still downloads.
TEST_F(DownloadTest, AScriptClickingThreeHundredDownloadLinksGetsFiveFilesAndOneLine) {
  constexpr std::size_t LINKS = 300;
  std::string links;
  std::set<std::string> bodies;
  for (std::size_t i = 0; i < LINKS; ++i) {
    bodies.insert(ServeDownload(i, ""));
    links += "<a class=auto download='mine-" + std::to_string(i) + ".txt' href='/dl/" +
             std::to_string(i) + "'></a>";
  }
  test_support::ScriptedServer::Answer players;
  players.contentType = "application/octet-stream";
  players.body = "the player's own\n";
  pages.Serve("/players.bin", players);
  pages.SetPage(
      LOGIN_PATH,
      ColouredPage("#304560",
                   links + "<a id=own download='players.txt' href='/players.bin' "
                           "style='position:fixed;left:0;top:0;width:100%;height:100%'></a>"
                           "<script>let i = 0; const all = document.querySelectorAll('.auto');"
                           "const timer = setInterval(() => { all[i++].click();"
                           " if (i === all.length) clearInterval(timer); }, 10);</script>"));
  Start();
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x45, 0x60)) << "stderr: " << launcher->ReadStderr();
  // The timer needs about three seconds for all the links.
  std::this_thread::sleep_for(5s);

  std::map<std::string, std::string> files = DocumentsFiles();
  EXPECT_LE(files.size(), 5u) << ::testing::PrintToString(files);
  EXPECT_GE(files.size(), 1u) << "the page's first downloads are allowed";
  for (const auto& [name, content] : files) {
    ASSERT_EQ(name.rfind("mine-", 0), 0u) << "the link's name was not kept: " << name;
    EXPECT_EQ(content, "download " + name.substr(5, name.size() - 9) + "\n") << name;
  }
  const std::string stderrText = launcher->ReadStderr();
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = stderrText.find("downloads within", at)) != std::string::npos;
       ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << stderrText;

  x11.Click(ScreenX(AREA_WIDTH / 2), ScreenY(AREA_HEIGHT / 2));
  EXPECT_TRUE(WaitUntil([&] { return DocumentsFiles().count("players.txt") == 1; }, 20s))
      << "the player's click did not download; Documents: "
      << ::testing::PrintToString(DocumentsEntries());
  EXPECT_EQ(DocumentsFiles()["players.txt"], players.body);
  RecordInputs(LINKS + 1);
  ExpectContained();
}

// Download links to a blob the page made and to data: addresses each land, under the names they
// ask for, however quickly the page clicks them one after the other.
TEST_F(DownloadTest, BlobAndDataDownloadLinksEachLand) {
  pages.SetPage(
      LOGIN_PATH,
      ColouredPage(
          "#456030",
          "<script>function add(name, href) { const a = document.createElement('a');"
          " a.download = name; a.href = href; document.body.appendChild(a); return a; }"
          "const links = [add('blob-1.txt', URL.createObjectURL(new Blob(['first blob']))),"
          " add('blob-2.txt', URL.createObjectURL(new Blob(['second blob']))),"
          " add('data-1.txt', 'data:text/plain,first%20data'),"
          " add('data-2.txt', 'data:application/octet-stream;base64,c2Vjb25kIGRhdGE=')];"
          "setTimeout(() => links.forEach(link => link.click()), 300);</script>"));
  Start();
  ASSERT_TRUE(WaitForAreaColour(0x45, 0x60, 0x30)) << "stderr: " << launcher->ReadStderr();

  const std::map<std::string, std::string> expected = {{"blob-1.txt", "first blob"},
                                                       {"blob-2.txt", "second blob"},
                                                       {"data-1.txt", "first data"},
                                                       {"data-2.txt", "second data"}};
  EXPECT_TRUE(WaitUntil([&] { return DocumentsFiles() == expected; }, 20s))
      << ::testing::PrintToString(DocumentsFiles()) << "\nstderr: " << launcher->ReadStderr();
  RecordInputs(expected.size());
  ExpectContained();
}

}  // namespace
}  // namespace hostile
