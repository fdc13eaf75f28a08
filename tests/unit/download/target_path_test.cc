// The naming rule with real files: each case prepares what the Documents folder already holds,
// runs the rule with the exclusive creation the handler uses, and checks which file was made,
// that nothing was made or changed anywhere else, and which candidates were tried.

#include "download/target_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "download/exclusive_file.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/download/folder_contents.h"

namespace {
namespace fs = std::filesystem;
using download_test::ReadFile;
using download_test::Tree;
using download_test::Utf8Path;
using download_test::WriteFile;
using test_support::TempFolder;

// What may already occupy a name. The two links differ in what following them would do: one would
// overwrite a file that exists, the other would create a file that does not.
enum class Kind { FILE, FOLDER, LINK_TO_OUTSIDE, DANGLING_LINK };

// One entry put into the folder before the rule runs. The default kind lets the table write a
// plain file as just {"name"}.
struct Existing {
  std::string name;
  Kind kind = Kind::FILE;
};

struct NamingCase {
  const char* what;
  std::string suggestedName;
  std::vector<Existing> existing;
  // The name of the file created in the folder; empty when none may be created.
  std::string expected;
  bool folderExists = true;
  // Holds only where names that differ by case are one name, as on Windows.
  bool needsCaseInsensitiveNames = false;
};

// "report.pdf", then "report (1).pdf" up to "report (last).pdf".
std::vector<Existing> NumberedReports(int last) {
  // The plain name comes on top of the numbered ones: last = 11 gives 12 entries, and the next
  // free number is 12.
  std::vector<Existing> taken{{"report.pdf"}};
  for (int number = 1; number <= last; ++number) {
    taken.push_back({"report (" + std::to_string(number) + ").pdf"});
  }
  return taken;
}

// 304 bytes in all. It has to be defined above NAMING_CASES, because objects in one source file
// are initialized in order of definition and the table copies this string while it is being built.
const std::string LONG_NAME = std::string(300, 'a') + ".pdf";
// 201 bytes of "a", then 30 two-byte letters (U+0436), so the limit falls inside a letter.
std::string LongUnicodeName() {
  // The total is 201 + 60 + 4 = 265 bytes. Letters begin at offsets 201, 203, 205 and so on, so a
  // cut at an even offset such as 202 would leave half a letter.
  std::string name(201, 'a');
  for (int i = 0; i < 30; ++i) name += "\xD0\xB6";
  return name + ".pdf";
}

// A name splits at its last dot, unless a space follows that dot, and the number goes between the
// parts. For ".." the base is "." and the extension is empty; the plain name would be a folder, so
// ". (1)." is expected. Number and extension count towards MAX_NAME_BYTES: ".pdf" and " (1)" take
// 4 bytes each, which leaves MAX_NAME_BYTES - 8 for the base. Names with a zero byte are built
// with an explicit length, because a bare literal would end at that byte.
const std::vector<NamingCase> NAMING_CASES = {
    {"a free name is used as it is", "report.pdf", {}, "report.pdf"},
    {"a taken name gets the number 1", "report.pdf", {{"report.pdf"}}, "report (1).pdf"},
    {"numbers go on", "report.pdf", NumberedReports(1), "report (2).pdf"},
    {"numbers go past one digit", "report.pdf", NumberedReports(11), "report (12).pdf"},
    {"several dots keep all but the last in the base", "a.tar.gz", {{"a.tar.gz"}}, "a.tar (1).gz"},
    {"no extension, free", "README", {}, "README"},
    {"no extension gets no dot", "README", {{"README"}}, "README (1)"},
    {"a space after the last dot means no extension",
     "notes.v 2",
     {{"notes.v 2"}},
     "notes.v 2 (1)"},
    {"a leading dot only, free", ".profile", {}, ".profile"},
    {"a leading dot only leaves an empty base", ".profile", {{".profile"}}, " (1).profile"},
    {"a trailing dot is an empty extension", "draft.", {{"draft."}}, "draft (1)."},
    {"a folder counts as taken", "report.pdf", {{"report.pdf", Kind::FOLDER}}, "report (1).pdf"},
    {"a companion left by a failed download counts as taken",
     "report.pdf",
     {{"report.pdf.part"}},
     "report (1).pdf"},
    {"a folder in the companion's place counts as taken",
     "report.pdf",
     {{"report.pdf.part", Kind::FOLDER}},
     "report (1).pdf"},
    {"an empty name is the folder itself", "", {}, " (1)"},
    {"an empty name, its first number taken", "", {{" (1)"}}, " (2)"},
    {"folder parts are dropped", "some/folder/report.pdf", {}, "report.pdf"},
    {"non-ASCII names stay as they are", "报告 2026.pdf", {{"报告 2026.pdf"}}, "报告 2026 (1).pdf"},
    // Names a hostile server may send.
    {"a parent step", "../x", {}, "x"},
    {"parent steps to a system file", "../../../../etc/passwd", {}, "passwd"},
    {"an absolute path", "/etc/passwd", {}, "passwd"},
    {"backslashes", "..\\..\\x.txt", {}, "x.txt"},
    {"a drive path", "C:\\Windows\\win.ini", {}, "win.ini"},
    {"mixed separators", "a/..\\b/../c.txt", {}, "c.txt"},
    {"a trailing separator leaves no name", "../", {}, " (1)"},
    {"a single dot", ".", {}, " (1)."},
    {"two dots", "..", {}, ". (1)."},
    {"two dots behind a separator", "x/..", {}, ". (1)."},
    {"a line break", "a\nb.txt", {}, "a_b.txt"},
    {"a zero byte", std::string("a\0/../b.txt", 11), {}, "b.txt"},
    {"a zero byte in the final name", std::string("evil\0.txt", 9), {}, "evil_.txt"},
    {"an escape sequence and a delete", "\x1b[31mred\x7f.txt", {}, "_[31mred_.txt"},
    {"a link to a file outside is not followed",
     "report.pdf",
     {{"report.pdf", Kind::LINK_TO_OUTSIDE}},
     "report (1).pdf"},
    {"a dangling link is not followed",
     "report.pdf",
     {{"report.pdf", Kind::DANGLING_LINK}},
     "report (1).pdf"},
    {"a name too long for the file system loses the end of its base",
     LONG_NAME,
     {},
     std::string(MAX_NAME_BYTES - 4, 'a') + ".pdf"},
    {"a shortened name that is taken keeps its number and extension",
     LONG_NAME,
     {{std::string(MAX_NAME_BYTES - 4, 'a') + ".pdf"}},
     std::string(MAX_NAME_BYTES - 8, 'a') + " (1).pdf"},
    {"a name is never shortened inside a character",
     LongUnicodeName(),
     {},
     LongUnicodeName().substr(0, MAX_NAME_BYTES - 5) + ".pdf"},
    {"an extension that leaves no room is shortened too",
     "a." + std::string(300, 'x'),
     {},
     "." + std::string(MAX_NAME_BYTES - 1, 'x')},
    {"no folder", "report.pdf", {}, "", false},
    {"no folder, hostile name", "../report.pdf", {}, "", false},
};

class TargetPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Documents is only named here, not created, because each case decides whether it exists.
    documents = scratch.path().string() + "/Documents";
    outside = scratch.path().string() + "/outside.txt";
    WriteFile(outside, "keep");
  }

  void Prepare(const Existing& entry) {
    const std::string path = documents + "/" + entry.name;
    switch (entry.kind) {
      case Kind::FILE:
        WriteFile(path, "old " + entry.name);
        break;
      case Kind::FOLDER:
        fs::create_directory(Utf8Path(path));
        break;
      case Kind::LINK_TO_OUTSIDE:
        fs::create_symlink(outside, path);
        break;
      case Kind::DANGLING_LINK:
        fs::create_symlink(scratch.path().string() + "/never-made.txt", path);
        break;
    }
  }

  void CheckNamingCases(const std::vector<NamingCase>& cases, platform::NameRules rules);

  TempFolder scratch;
  std::string documents;
  std::string outside;
};

// Each case of `cases` under `rules`, with the exclusive creation of the download handler.
void TargetPathTest::CheckNamingCases(const std::vector<NamingCase>& cases,
                                      platform::NameRules rules) {
  for (const NamingCase& each : cases) {
    SCOPED_TRACE(each.what);
    if (each.needsCaseInsensitiveNames &&
        platform::SystemNameRules() != platform::NameRules::WINDOWS) {
      continue;
    }
    fs::remove_all(Utf8Path(documents));
    if (each.folderExists) fs::create_directory(Utf8Path(documents));
    for (const Existing& entry : each.existing) Prepare(entry);
    const std::set<std::string> before = Tree(scratch.path().string());

    std::vector<std::string> tried;
    ReservedFiles files;
    const std::string chosen = ChooseTargetPath(
        documents, each.suggestedName,
        [&](const std::string& candidate) {
          tried.push_back(candidate);
          return CreateReservedFiles(candidate, files);
        },
        rules);

    if (each.expected.empty()) {
      EXPECT_EQ(chosen, "");
      EXPECT_EQ(files.part, nullptr);
      EXPECT_EQ(tried.size(), 1u) << "a refused name is tried once";
      EXPECT_EQ(Tree(scratch.path().string()), before) << "nothing was created";
      continue;
    }
    EXPECT_EQ(chosen, documents + "/" + each.expected);
    ASSERT_NE(files.part, nullptr);
    // The stream handed back writes into the companion, which is the reservation: nothing is
    // under the final name.
    EXPECT_GE(std::fputs("new", files.part), 0);
    EXPECT_EQ(std::fclose(files.part), 0);
    EXPECT_EQ(ReadFile(chosen + PART_SUFFIX), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Utf8Path(chosen))));

    // Exactly the companion appeared, in the folder itself, a regular file; nothing else was
    // left behind by the candidates before.
    std::set<std::string> after = before;
    after.insert("Documents/" + each.expected + PART_SUFFIX);
    EXPECT_EQ(Tree(scratch.path().string()), after);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Utf8Path(chosen + PART_SUFFIX))));
    // The move to the final name never replaces anything, and leaves only the final file.
    WriteFile(chosen, "in the way");
    EXPECT_FALSE(MovePartToFinalName(chosen + PART_SUFFIX, chosen));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(chosen), "in the way");
    fs::remove(Utf8Path(chosen));
    ASSERT_TRUE(MovePartToFinalName(chosen + PART_SUFFIX, chosen));
    EXPECT_EQ(ReadFile(chosen), "new");
    after.erase("Documents/" + each.expected + PART_SUFFIX);
    after.insert("Documents/" + each.expected);
    EXPECT_EQ(Tree(scratch.path().string()), after);
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path().string() + "/never-made.txt")));
    for (const Existing& entry : each.existing) {
      if (entry.kind == Kind::FILE) {
        EXPECT_EQ(ReadFile(documents + "/" + entry.name), "old " + entry.name);
      }
    }
    // Every candidate handed out names an entry directly in the folder.
    for (const std::string& candidate : tried) {
      ASSERT_EQ(candidate.rfind(documents + "/", 0), 0u) << candidate;
      const std::string name = candidate.substr(documents.size() + 1);
      EXPECT_EQ(name.find('/'), std::string::npos) << candidate;
      EXPECT_NE(name, "");
      EXPECT_NE(name, ".");
      EXPECT_NE(name, "..");
    }
  }
}

// Linux's names, links among them; Windows' file systems can hold neither names that end in a
// dot nor, under Wine, links, and WindowsNamesTest is this table's Windows form.
TEST_F(TargetPathTest, ChoosesANewFileInTheFolderForEveryName) {
  if (platform::SystemNameRules() == platform::NameRules::WINDOWS) {
    GTEST_SKIP() << "the table holds names that Windows' file systems cannot";
  }
  CheckNamingCases(NAMING_CASES, platform::NameRules::POSIX);
}

// Names under Windows' rules, on real files: under Wine on Windows' own terms (names that differ
// by case are one), and on Linux, whose file systems take every name that Windows takes.
const std::vector<NamingCase> WINDOWS_NAMING_CASES = {
    {"a device name", "CON", {}, "CON_"},
    {"a device name with an extension", "nul.txt", {}, "nul_.txt"},
    {"a device name in any case, two extensions", "Com1.tar.gz", {}, "Com1_.tar.gz"},
    {"a device name with spaces before its dot", "LPT9 .log", {}, "LPT9_ .log"},
    {"each device name", "aux", {}, "aux_"},
    {"prn", "prn.pdf", {}, "prn_.pdf"},
    {"com9", "COM9", {}, "COM9_"},
    {"lpt1", "lpt1.txt", {}, "lpt1_.txt"},
    {"names that only begin like a device", "COM0.txt", {}, "COM0.txt"},
    {"a device name and more", "COM10", {}, "COM10"},
    {"a longer word", "console.txt", {}, "console.txt"},
    {"a device name after another part", "report.con", {}, "report.con"},
    {"a numbered device name is none", "con.txt", {{"con_.txt"}}, "con (1).txt"},
    {"each character Windows refuses", "a<b>c:d\"e|f?g*h.txt", {}, "a_b_c_d_e_f_g_h.txt"},
    {"control characters", "tab\there\x1f.txt", {}, "tab_here_.txt"},
    {"dots and spaces at the end are dropped", "draft. . ", {}, "draft"},
    {"a dropped dot, its name taken", "draft.", {{"draft"}}, "draft (1)"},
    {"spaces before the extension stay", "notes .txt", {}, "notes .txt"},
    {"dots only", "...", {}, " (1)"},
    {"a single dot", ".", {}, " (1)"},
    {"a Chinese name",
     "\xE6\x8A\xA5\xE5\x91\x8A.pdf",
     {{"\xE6\x8A\xA5\xE5\x91\x8A.pdf"}},
     "\xE6\x8A\xA5\xE5\x91\x8A (1).pdf"},
    {"a name taken in another case", "Report.PDF", {{"report.pdf"}}, "Report (1).PDF", true, true},
    {"numbers go on past names in other cases",
     "REPORT.pdf",
     {{"report.pdf"}, {"Report (1).pdf"}},
     "REPORT (2).pdf",
     true,
     true},
    {"a companion in another case", "a.txt", {{"A.TXT.PART"}}, "a (1).txt", true, true},
};

TEST_F(TargetPathTest, WindowsNamesTest) {
  CheckNamingCases(WINDOWS_NAMING_CASES, platform::NameRules::WINDOWS);
}

// Under Windows' rules the companion's whole path stays within MAX_PATH, however long the name.
TEST_F(TargetPathTest, UnderWindowsRulesTheWholePathFitsMaxPath) {
  const std::size_t room = platform::MAX_PATH_UNITS - documents.size() - 1 - 5;
  ASSERT_GT(room, 20u) << documents;
  const std::string base(room - 4, 'a');
  const std::vector<NamingCase> cases = {
      {"a long name loses the end of its base", std::string(300, 'a') + ".pdf", {}, base + ".pdf"},
      {"a long name, taken, keeps its number",
       std::string(300, 'a') + ".pdf",
       {{base + ".pdf"}},
       base.substr(4) + " (1).pdf"},
  };
  CheckNamingCases(cases, platform::NameRules::WINDOWS);
}

TEST(TargetPathRuleTest, StopsAtTheFirstRefusalAndNeverTriesTheFolderItself) {
  std::vector<std::string> tried;
  EXPECT_EQ(ChooseTargetPath(
                "/docs", "..",
                [&](const std::string& candidate) {
                  tried.push_back(candidate);
                  return CandidateResult::REFUSED;
                },
                platform::NameRules::POSIX),
            "");
  EXPECT_EQ(tried, std::vector<std::string>{"/docs/. (1)."});

  // A creator that finds everything taken for a while is followed as far as it goes.
  tried.clear();
  EXPECT_EQ(ChooseTargetPath(
                "/docs", "log.txt",
                [&](const std::string& candidate) {
                  tried.push_back(candidate);
                  return tried.size() < 1000 ? CandidateResult::TAKEN : CandidateResult::CREATED;
                },
                platform::NameRules::POSIX),
            "/docs/log (999).txt");
  EXPECT_EQ(tried.front(), "/docs/log.txt");
  EXPECT_EQ(tried[1], "/docs/log (1).txt");
}

// A long name whose shortened form already ends in " (1)" would make try 1 the same name as the
// first try; the rule goes on to the next number instead of asking for one name twice.
TEST(TargetPathRuleTest, AShortenedNameThatLooksNumberedIsNotTriedTwice) {
  // The room for a name: the file system's under POSIX rules, what MAX_PATH leaves beside
  // "/docs/" and the companion's suffix under Windows' rules.
  const std::pair<platform::NameRules, std::size_t> limits[] = {
      {platform::NameRules::POSIX, MAX_NAME_BYTES},
      {platform::NameRules::WINDOWS, platform::MAX_PATH_UNITS - 6 - 5},
  };
  for (const auto& [rules, room] : limits) {
    const std::string kept(room - 8, 'a');
    std::vector<std::string> tried;
    const std::string chosen = ChooseTargetPath(
        "/docs", kept + " (1)" + std::string(50, 'b') + ".pdf",
        [&](const std::string& candidate) {
          tried.push_back(candidate);
          return tried.size() < 3 ? CandidateResult::TAKEN : CandidateResult::CREATED;
        },
        rules);
    EXPECT_EQ(tried,
              (std::vector<std::string>{"/docs/" + kept + " (1).pdf", "/docs/" + kept + " (2).pdf",
                                        "/docs/" + kept + " (3).pdf"}));
    EXPECT_EQ(chosen, tried.back());
  }
}

// Under Windows' rules a folder that leaves no room for a name, or for the next number, ends the
// rule instead of trying names that Windows would refuse or cut.
TEST(TargetPathRuleTest, UnderWindowsRulesEndsWhereNoNameFits) {
  std::vector<std::string> tried;
  const auto taken = [&](const std::string& candidate) {
    tried.push_back(candidate);
    return CandidateResult::TAKEN;
  };
  const std::string full(platform::MAX_PATH_UNITS - 6, 'f');
  EXPECT_EQ(ChooseTargetPath(full, "x", taken, platform::NameRules::WINDOWS), "");
  EXPECT_TRUE(tried.empty());

  // Five units: "x", "x (1)" to "x (9)", " (10)" to " (99)", and no " (100)".
  const std::string folder(platform::MAX_PATH_UNITS - 6 - 5, 'f');
  EXPECT_EQ(ChooseTargetPath(folder, "x", taken, platform::NameRules::WINDOWS), "");
  ASSERT_EQ(tried.size(), 100u);
  EXPECT_EQ(tried[9], folder + "/x (9)");
  EXPECT_EQ(tried[10], folder + "/ (10)");
  EXPECT_EQ(tried.back(), folder + "/ (99)");
}

}  // namespace
