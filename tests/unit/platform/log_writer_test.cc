// The diagnostic log's file, line by line, on a file of the test's own that keeps its bytes in
// memory and fails where a case says: the stamps, a full disk, the rotation and the end's wait.
// The backends' log tests (tests/gui, tests/windows) run the same core on real files.

#include "platform/core/log_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::core::LogEnd;
using platform::core::LogFile;
using platform::core::LogLineStamp;
using platform::core::LogWriter;
using platform::core::UtcTime;

constexpr UtcTime NOON{2027, 1, 4, 12, 0, 0};
constexpr const char* STAMP = "2027-01-04T12:00:00Z ";

// A log file as the writer sees it: the open file's bytes, the old log's, and what reached
// standard error.
class MemoryLogFile final : public LogFile {
 public:
  std::string contents;
  std::string old;
  std::vector<std::string> told;
  UtcTime now = NOON;
  // How the system answers.
  bool diskFull = false;
  bool reopenFails = false;
  // False once another launcher has rotated the log: its name then leads to a new file.
  bool nameLeadsHere = true;
  int reopens = 0;

  bool Append(const char* data, std::size_t size, std::string& reason) override {
    if (diskFull) {
      reason = "No space left on device";
      return false;
    }
    contents.append(data, size);
    return true;
  }
  bool NameLeadsToOpenFile() override { return nameLeadsHere; }
  void RenameToOld() override { old = contents; }
  bool Reopen(std::uint64_t& size, std::string& reason) override {
    ++reopens;
    if (reopenFails) {
      reason = "Permission denied";
      return false;
    }
    // The name leads to an empty file: this launcher's rotation made it, or the other's did.
    contents.clear();
    nameLeadsHere = true;
    size = 0;
    return true;
  }
  void TellStandardError(const std::string& line) override { told.push_back(line); }
  UtcTime Now() override { return now; }
};

void Write(LogWriter& writer, const std::string& text) {
  writer.Write(text.data(), text.size());
}

TEST(LogLineStampTest, IsTheUtcTimeWithFixedWidthFields) {
  EXPECT_EQ(LogLineStamp(NOON), STAMP);
  EXPECT_EQ(LogLineStamp({2031, 11, 30, 23, 59, 58}), "2031-11-30T23:59:58Z ");
  EXPECT_EQ(LogLineStamp({987, 2, 3, 4, 5, 6}), "0987-02-03T04:05:06Z ");
}

// Each line gets one stamp at its start, however the stream's pieces cut it.
TEST(LogWriterTest, StampsEachLineOnceWhereverThePiecesBreak) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string expected;
  };
  const std::string s = STAMP;
  const std::vector<Case> cases = {
      {"one line", {"a\n"}, s + "a\n"},
      {"two lines in one piece", {"a\nb\n"}, s + "a\n" + s + "b\n"},
      {"a line in three pieces", {"ab", "c", "d\n"}, s + "abcd\n"},
      {"a piece ending one line and starting the next",
       {"a", "b\nc", "\n"},
       s + "ab\n" + s + "c\n"},
      {"an empty line", {"\n", "\n"}, s + "\n" + s + "\n"},
      {"a line not ended yet", {"a\nb"}, s + "a\n" + s + "b"},
  };
  for (const Case& c : cases) {
    MemoryLogFile file;
    LogWriter writer(file, "/state/launcher.log", 0);
    for (const std::string& piece : c.pieces) Write(writer, piece);
    EXPECT_EQ(file.contents, c.expected) << c.name;
    EXPECT_TRUE(file.told.empty()) << c.name;
  }
}

// A line that begins later takes the time it begins at, not the time of the line before.
TEST(LogWriterTest, StampsALineWithTheTimeItBegins) {
  MemoryLogFile file;
  LogWriter writer(file, "/state/launcher.log", 0);
  Write(writer, "a\nb");
  file.now.second = 9;
  Write(writer, "c\nd\n");
  EXPECT_EQ(file.contents, std::string(STAMP) + "a\n" + STAMP + "bc\n2027-01-04T12:00:09Z d\n");
}

// A full disk costs one line on standard error, however many writes fail, and the log takes
// lines again once a write succeeds; a later failure is told again.
TEST(LogWriterTest, AFailingDiskIsToldOnceUntilAWriteSucceeds) {
  MemoryLogFile file;
  LogWriter writer(file, "/state/launcher.log", 0);
  file.diskFull = true;
  Write(writer, "lost 1\nlost 2\n");
  Write(writer, "lost 3\n");
  ASSERT_EQ(file.told.size(), 1u);
  EXPECT_EQ(file.told[0],
            "velk-launcher: cannot write the log file /state/launcher.log: No space left on "
            "device\n");
  file.diskFull = false;
  Write(writer, "kept\n");
  EXPECT_EQ(file.contents, std::string(STAMP) + "kept\n");
  file.diskFull = true;
  Write(writer, "lost 4\n");
  EXPECT_EQ(file.told.size(), 2u);
  EXPECT_TRUE(writer.IsOpen());
}

// Past the bound the log becomes the old one at the end of the line that crossed it, never in
// the middle of a line, and the new file starts with the next line.
TEST(LogWriterTest, RotatesAtTheEndOfTheLineThatCrossesTheBound) {
  MemoryLogFile file;
  const std::string s = STAMP;
  // The bound falls inside the second line.
  const std::uint64_t bound = s.size() + 2 + s.size() + 2;
  LogWriter writer(file, "/state/launcher.log", 0, bound);
  Write(writer, "a\nbb");
  EXPECT_EQ(file.reopens, 0);
  Write(writer, "b\nc\n");
  EXPECT_EQ(file.old, s + "a\n" + s + "bbb\n");
  EXPECT_EQ(file.contents, s + "c\n");
  EXPECT_EQ(file.reopens, 1);
  EXPECT_TRUE(file.told.empty());
}

// The bound counts the size the file had when it was opened, so a start finds a full log and
// rotates it before its first line; a log below the bound is kept.
TEST(LogWriterTest, ALogFullAtStartIsRotatedBeforeItsFirstLine) {
  MemoryLogFile full;
  full.contents = "earlier\n";
  LogWriter fullWriter(full, "/state/launcher.log", 100, 100);
  fullWriter.RotateIfFull();
  Write(fullWriter, "new\n");
  EXPECT_EQ(full.old, "earlier\n");
  EXPECT_EQ(full.contents, std::string(STAMP) + "new\n");

  MemoryLogFile room;
  room.contents = "earlier\n";
  LogWriter roomWriter(room, "/state/launcher.log", 99, 100);
  roomWriter.RotateIfFull();
  EXPECT_EQ(room.reopens, 0);
  EXPECT_EQ(room.contents, "earlier\n");
}

// Another launcher of the same user rotated the log first: its name leads to a new file, so
// this one only opens that, and the other's old log is not replaced by this one's.
TEST(LogWriterTest, ALogAnotherLauncherRotatedIsOnlyOpenedAgain) {
  MemoryLogFile file;
  file.old = "the other launcher's old log\n";
  file.nameLeadsHere = false;
  // The first line crosses the bound, the second does not.
  LogWriter writer(file, "/state/launcher.log", 0, 30);
  Write(writer, "a long first line\nb\n");
  EXPECT_EQ(file.reopens, 1);
  EXPECT_EQ(file.old, "the other launcher's old log\n");
  EXPECT_EQ(file.contents, std::string(STAMP) + "b\n");
}

// A log that cannot be opened again after its rotation says so in one line and takes no more
// lines: nothing is appended to a file that is not open.
TEST(LogWriterTest, ALogThatCannotBeOpenedAgainIsToldOnceAndTakesNoMoreLines) {
  MemoryLogFile file;
  file.reopenFails = true;
  LogWriter writer(file, "/state/launcher.log", 0, 4);
  Write(writer, "a\n");
  EXPECT_FALSE(writer.IsOpen());
  const std::string before = file.contents;
  Write(writer, "b\nc\n");
  writer.RotateIfFull();
  EXPECT_EQ(file.reopens, 1);
  EXPECT_EQ(file.contents, before);
  ASSERT_EQ(file.told.size(), 1u);
  EXPECT_EQ(file.told[0],
            "velk-launcher: cannot open the log file /state/launcher.log: Permission denied; its "
            "lines go to standard error only\n");
}

TEST(LogRefusalLineTest, NamesWhereAndWhy) {
  EXPECT_EQ(platform::core::LogRefusalLine("/state/velk-launcher/launcher.log", "Not a directory"),
            "velk-launcher: no log file at /state/velk-launcher/launcher.log: Not a directory\n");
}

// The end lets the copying thread go once, waits for it to drain, and does not wait for ever
// for one that never does.
TEST(LogEndTest, FinishLetsGoOnceAndWaitsForTheDrainOrTheTimeLimit) {
  {
    LogEnd end;
    int letGo = 0;
    std::thread copier;
    // A limit no run comes near: returning before it means the drain ended the wait.
    constexpr std::chrono::seconds LIMIT{60};
    const auto start = std::chrono::steady_clock::now();
    end.Finish(
        [&] {
          ++letGo;
          // The thread drains while Finish waits, taking the lock that letGo runs under.
          copier = std::thread([&end] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            end.Drained();
          });
        },
        LIMIT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, LIMIT);
    copier.join();
    end.Finish([&] { ++letGo; });
    EXPECT_EQ(letGo, 1);
  }
  {
    LogEnd end;
    const auto start = std::chrono::steady_clock::now();
    end.Finish([] {}, std::chrono::milliseconds(100));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  }
}

}  // namespace
