// The file operations whose safe forms differ between systems, against real files, on Linux and
// under Wine alike.

#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch.path().string() + "/" + name; }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) {
    std::string content;
    EXPECT_EQ(platform::ReadRegularFile(Path(name), 1024, content), platform::ReadFault::NoFault);
    return content;
  }
  test_support::TempFolder scratch;
};

// Creation happens only where nothing is: a file or a folder in the way is EEXIST and keeps
// what it held.
TEST_F(FilesTest, CreatesOnlyWhereNothingIs) {
  Write("kept.txt", "kept");
  fs::create_directory(Path("folder"));
  for (const char* taken : {"kept.txt", "folder"}) {
    SCOPED_TRACE(taken);
    errno = 0;
    EXPECT_EQ(platform::CreateNewFile(Path(taken)), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(platform::PathIsTaken(Path(taken)));
  }
  EXPECT_EQ(Read("kept.txt"), "kept");

  std::FILE* made = platform::CreateNewFile(Path("new.bin"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::fwrite("bytes", 5, 1, made), 1u);
  EXPECT_EQ(std::fclose(made), 0);
  EXPECT_EQ(Read("new.bin"), "bytes");

  errno = 0;
  EXPECT_FALSE(platform::PathIsTaken(Path("absent")));
  EXPECT_EQ(errno, ENOENT);
}

// The move never replaces what is at the target, and leaves the source where it was.
TEST_F(FilesTest, MovesOnlyWhileNothingIsAtTheTarget) {
  Write("a.part", "new");
  Write("a", "old");
  errno = 0;
  EXPECT_FALSE(platform::MoveWithoutReplacing(Path("a.part"), Path("a")));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Read("a"), "old");
  EXPECT_EQ(Read("a.part"), "new");

  EXPECT_TRUE(platform::MoveWithoutReplacing(Path("a.part"), Path("b")));
  EXPECT_EQ(Read("b"), "new");
  EXPECT_FALSE(platform::PathIsTaken(Path("a.part")));
}

// A file that CreateNewFile made can be taken back, as a download that finds its name taken
// takes back its companion.
TEST_F(FilesTest, RemovesTheFileItMadeThroughItsOwnHandle) {
  std::FILE* made = platform::CreateNewFile(Path("mine"));
  ASSERT_NE(made, nullptr);
  platform::RemoveCreatedFile(Path("mine"), made);
  EXPECT_FALSE(platform::PathIsTaken(Path("mine")));
}

// Only a whole regular file within the bound is read.
TEST_F(FilesTest, ReadsOnlyRegularFilesWithinTheBound) {
  Write("small", "12345");
  Write("large", std::string(2048, 'x'));
  fs::create_directory(Path("folder"));
  struct Case {
    const char* name;
    platform::ReadFault fault;
  };
  for (const Case& c :
       {Case{"small", platform::ReadFault::NoFault}, Case{"large", platform::ReadFault::TooLarge},
        Case{"folder", platform::ReadFault::Folder}, Case{"absent", platform::ReadFault::Missing},
        Case{"absent/below", platform::ReadFault::Missing}}) {
    SCOPED_TRACE(c.name);
    std::string content;
    EXPECT_EQ(platform::ReadRegularFile(Path(c.name), 1024, content), c.fault);
  }
}

// Names are UTF-8 on every system: a Chinese name is made and found under that name.
TEST_F(FilesTest, NamesAreUtf8) {
  const std::string name = "\xE6\x8A\xA5\xE5\x91\x8A.pdf";  // 报告.pdf
  std::FILE* made = platform::CreateNewFile(Path(name));
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  EXPECT_TRUE(platform::PathIsTaken(Path(name)));
  EXPECT_TRUE(fs::exists(scratch.path() / fs::path(u8"\u62a5\u544a.pdf")));
}

}  // namespace
