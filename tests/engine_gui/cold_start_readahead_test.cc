// Reading the engine's files ahead after a boot: the dependency lists read from real ELF files
// and from damaged copies of them, the files chosen for a real software driver, and the page
// cache filled for a real file that was taken out of it.

#include "engine/webkit/cold_start_readahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/webkit/software_gl_driver.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace engine_webkit {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// The link leads to the running test binary, a real ELF file whose direct dependencies the tests
// know.
std::string OwnExecutable() {
  return fs::read_symlink("/proc/self/exe").string();
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the caller opens the path again. An existing file is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

const std::vector<std::string> LIBRARY_FOLDERS = {
    "/usr/lib/" VELK_LIBRARY_ARCHITECTURE, "/lib/" VELK_LIBRARY_ARCHITECTURE, "/usr/lib", "/lib"};

TEST(ColdStartReadAheadTest, TheLibrariesAnElfFileNamesAreReadFromItsDynamicSection) {
  const std::vector<std::string> needed = NeededLibraries(OwnExecutable());
  // This test program links GTK and the C library directly.
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libgtk-3.so.0"), needed.end());
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
  // The names are bare file names without a folder, which is why the search for files needs a list
  // of library folders.
  for (const std::string& name : needed) EXPECT_EQ(name.find('/'), std::string::npos) << name;
}

TEST(ColdStartReadAheadTest, DamagedOrForeignFilesNameNothing) {
  TempFolder folder;
  const std::string whole = ReadWhole(OwnExecutable());
  // Makes sure that each cut below really shortens the file and that the patched header bytes
  // exist.
  ASSERT_GT(whole.size(), 65536u);
  // Each patched copy changes one header field and keeps the rest, so only that field can be the
  // reason for an empty result.
  std::string otherClass = whole;
  otherClass[4] = 1;  // ELFCLASS32
  std::string otherOrder = whole;
  otherOrder[5] = 2;  // ELFDATA2MSB
  std::string manyHeaders = whole;
  // Both bytes set make the count 65535. At 56 bytes for each 64-bit program header, that claims a
  // table of about 3.5 MiB.
  manyHeaders[56] = '\xff';  // e_phnum, low byte
  manyHeaders[57] = '\xff';
  struct Case {
    const char* name;
    std::string bytes;
  };
  // A 64-bit ELF header takes 64 bytes, so the first cut leaves no program headers. Cutting at 100
  // keeps 36 bytes after it, less than one 56-byte entry.
  const Case cases[] = {
      {"empty", ""},
      {"text", "#!/bin/sh\necho not a library\n"},
      {"header only", whole.substr(0, 64)},
      {"program headers cut", whole.substr(0, 100)},
      {"cut before the dynamic section", whole.substr(0, 4096)},
      {"32-bit class", otherClass},
      {"other byte order", otherOrder},
      {"too many program headers", manyHeaders},
  };
  for (const Case& c : cases) {
    const std::string path = folder.path().string() + "/damaged";
    WriteWhole(path, c.bytes);
    EXPECT_TRUE(NeededLibraries(path).empty()) << c.name;
  }
  EXPECT_TRUE(NeededLibraries(folder.path().string()).empty()) << "a folder";
  EXPECT_TRUE(NeededLibraries(folder.path().string() + "/missing").empty()) << "no file";
}

TEST(ColdStartReadAheadTest, TheSoftwareDriverBringsItsOwnLibrariesAndLeavesOutTheCachedOnes) {
  // Resolved first because the results are canonical paths: a symbolic link here would not equal
  // the first entry.
  const std::string driver = fs::canonical(VELK_SOFTWARE_GL_DRIVER).string();
  auto nothingCached = [](const std::string&) { return false; };
  // The baseline: nothing counts as mapped or cached, so this is the longest list, and the shorter
  // ones below are measured against it.
  const std::vector<std::string> all =
      EngineFilesToReadAhead("", driver, LIBRARY_FOLDERS, {}, nothingCached);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), driver);
  // Several libraries can name the same dependency; the set drops repeats, so equal sizes mean
  // there were none.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << "each once";
  auto llvm = std::find_if(all.begin(), all.end(), [](const std::string& path) {
    return fs::path(path).filename().string().rfind("libLLVM", 0) == 0;
  });
  ASSERT_NE(llvm, all.end()) << "Mesa's software driver runs on LLVM";
  const std::string llvmPath = *llvm;
  // Since every path is already canonical, one file cannot slip in twice under two link names.
  for (const std::string& path : all) EXPECT_EQ(fs::canonical(path).string(), path);

  // A library that is cached, or that the process maps, is left out with what only it names.
  const std::vector<std::string> withoutLlvmCached = EngineFilesToReadAhead(
      "", driver, LIBRARY_FOLDERS, {}, [&](const std::string& path) { return path == llvmPath; });
  const std::vector<std::string> withoutLlvmMapped =
      EngineFilesToReadAhead("", driver, LIBRARY_FOLDERS, {llvmPath}, nothingCached);
  for (const auto* list : {&withoutLlvmCached, &withoutLlvmMapped}) {
    EXPECT_EQ(std::find(list->begin(), list->end(), llvmPath), list->end());
    EXPECT_LT(list->size(), all.size());
    EXPECT_EQ(list->front(), driver);
  }

  // A driver that is cached means nothing to read.
  EXPECT_TRUE(EngineFilesToReadAhead("", driver, LIBRARY_FOLDERS, {}, [](const std::string&) {
                return true;
              }).empty());
}

TEST(ColdStartReadAheadTest, AFileOutOfThePageCacheIsReadBackIntoIt) {
  TempFolder folder;
  const std::string path = folder.path().string() + "/library.so";
  WriteWhole(path, std::string(8 << 20, 'x'));
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Dirty pages cannot be dropped from the page cache, so the 8 MiB are written to disk before the
  // advice below. Its offset and length of 0 cover the whole file.
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
  // The advice is only a request. If the pages are still there, a later hit would prove nothing
  // about ReadAhead, so the test is skipped.
  if (LooksCached(path)) {
    GTEST_SKIP() << "the temporary folder's file system keeps its files in memory";
  }
  ReadAhead({path});
  // The pages may still be arriving when ReadAhead returns, so the cache is polled for up to ten
  // seconds.
  EXPECT_TRUE(test_support::WaitUntil([&] { return LooksCached(path); }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace engine_webkit
