// The benchmark driver's own arithmetic: CPU lists, the process tree read from /proc (here a
// folder of made-up /proc files), and the table's per-run ratios.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/driver/cpu_list.h"
#include "bench/driver/figures.h"
#include "bench/driver/process_tree.h"
#include "tests/support/temp_folder.h"

namespace bench {
namespace {

TEST(CpuListTest, ReadsWhatTasksetReads) {
  struct Case {
    const char* text;
    std::optional<std::vector<int>> cpus;
  };
  const Case cases[] = {
      {"0,1", std::vector<int>{0, 1}},
      {"3", std::vector<int>{3}},
      {"0-3", std::vector<int>{0, 1, 2, 3}},
      {"8,0-2,1", std::vector<int>{0, 1, 2, 8}},
      {"", std::nullopt},
      {"0,", std::nullopt},
      {",1", std::nullopt},
      {"3-1", std::nullopt},
      {"0-", std::nullopt},
      {"a", std::nullopt},
      {"0 1", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCpuList(c.text), c.cpus) << '"' << c.text << '"';
}

// A /proc/<pid>/stat line: the name may hold spaces and parentheses; utime, stime, cutime and
// cstime are the 14th to 17th fields.
std::string StatLine(pid_t pid, const std::string& name, pid_t parent, long utime, long stime,
                     long cutime, long cstime) {
  std::ostringstream line;
  line << pid << " (" << name << ") S " << parent << " 1 1 0 -1 4194304 100 0 0 0 " << utime << ' '
       << stime << ' ' << cutime << ' ' << cstime << " 20 0 4 0 1234 5678 90 0\n";
  return line.str();
}

TEST(ProcessTreeTest, CountsTheTicksOfTheProcessAndItsEndedChildren) {
  EXPECT_EQ(CpuTicksOfStat(StatLine(7, "a) (b", 1, 10, 20, 30, 40)), 100);
  EXPECT_EQ(CpuTicksOfStat("7 (truncated) S 1 1"), 0);
  EXPECT_EQ(CpuTicksOfStat(""), 0);
}

class FakeProc {
 public:
  void Add(pid_t pid, const std::string& name, pid_t parent, long ticks, long childTicks,
           long pssKiB) {
    const std::filesystem::path folder = folder_.path() / std::to_string(pid);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "stat") << StatLine(pid, name, parent, ticks, 0, childTicks, 0);
    std::ofstream(folder / "comm") << name << "\n";
    std::ofstream(folder / "smaps_rollup")
        << "55d0-7ffe ---p 00000000 00:00 0 [rollup]\nRss: " << pssKiB * 2 << " kB\nPss: " << pssKiB
        << " kB\nPss_Anon: 1 kB\n";
  }
  std::string path() const { return folder_.path().string(); }

 private:
  test_support::TempFolder folder_;
};

TEST(ProcessTreeTest, SumsTheTreeBelowTheRootAndNothingElse) {
  FakeProc proc;
  proc.Add(100, "velk-launcher", 1, 50, 5, 1024);
  proc.Add(101, "WebKitWebProces", 100, 30, 0, 2048);
  proc.Add(102, "bwrap", 100, 1, 2, 512);
  proc.Add(103, "WebKitWebProces", 102, 40, 0, 3072);  // a grandchild
  proc.Add(200, "unrelated", 1, 999, 0, 99999);
  proc.Add(201, "its child", 200, 999, 0, 99999);
  std::filesystem::create_directories(proc.path() + "/self");  // not a process

  std::vector<pid_t> tree = ProcessTree(100, proc.path());
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree.front(), 100);
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, (std::vector<pid_t>{100, 101, 102, 103}));

  EXPECT_DOUBLE_EQ(TotalPssMiB(tree, proc.path()), (1024 + 2048 + 512 + 3072) / 1024.0);
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  EXPECT_EQ(TotalCpuNs(tree, proc.path()),
            (50 + 5 + 30 + 1 + 2 + 40) * 1'000'000'000LL / ticksPerSecond);
  const std::vector<ProcessMemory> memory = PssByProcess({103}, proc.path());
  ASSERT_EQ(memory.size(), 1u);
  EXPECT_EQ(memory[0].name, "WebKitWebProces");
  EXPECT_DOUBLE_EQ(memory[0].pssMiB, 3.0);
  // A process that went away between the listing and the reading counts nothing.
  EXPECT_DOUBLE_EQ(TotalPssMiB({999}, proc.path()), 0.0);
}

// The sanitizers' shadow memory spreads resident pages over terabytes of address space, which
// takes a minute of /proc/<pid>/pagemap to read.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

TEST(ProcessTreeTest, CountsAPageMappedTwiceOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "page frame numbers need root";
  if (SANITIZED) GTEST_SKIP() << "too slow under a sanitizer";
  const std::optional<double> before = DistinctResidentMiB({getpid()});
  ASSERT_TRUE(before.has_value());
  EXPECT_GT(*before, 0.0);
  EXPECT_LE(*before, static_cast<double>(ResidentKiB(getpid())) / 1024.0 + 0.5);
  // 32 MiB of a file touched through one mapping, then mapped and read a second time.
  const std::size_t size = 32 << 20;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(ftruncate(fileno(file), static_cast<off_t>(size)), 0);
  auto* first =
      static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(file), 0));
  ASSERT_NE(first, MAP_FAILED);
  for (std::size_t at = 0; at < size; at += 4096) first[at] = 1;
  const std::optional<double> once = DistinctResidentMiB({getpid()});
  auto* second = static_cast<char*>(mmap(nullptr, size, PROT_READ, MAP_SHARED, fileno(file), 0));
  ASSERT_NE(second, MAP_FAILED);
  volatile char sum = 0;
  for (std::size_t at = 0; at < size; at += 4096) sum = static_cast<char>(sum + second[at]);
  // The second mapping, and the same process listed twice, add nothing but the reader's own
  // few allocations; counted twice they would add 32 MiB or more.
  const std::optional<double> twice = DistinctResidentMiB({getpid(), getpid()});
  ASSERT_TRUE(once.has_value() && twice.has_value());
  EXPECT_GE(*once - *before, 31.0);
  EXPECT_LT(*twice - *once, 8.0);
  munmap(first, size);
  munmap(second, size);
  std::fclose(file);
}

TEST(FiguresTest, ComparesProgramsRunByRunNotMedianByMedian) {
  Figures figures;
  // The launcher's slow run falls with the reference's slow run: per run the ratios are 0.5,
  // 0.5 and 0.6, while the medians of the values give 200 / 300.
  const double launcher[] = {100, 200, 600}, reference[] = {200, 400, 1000};
  for (int run = 0; run < 3; ++run) {
    figures.Add("Page (ms)", "launcher", run, launcher[run]);
    figures.Add("Page (ms)", "reference", run, reference[run]);
  }
  // A run in which the reference was not measured gives no ratio.
  figures.Add("Page (ms)", "launcher", 3, 5000);
  std::ostringstream table;
  figures.Print(table, {{"Page (ms)",
                         "launcher",
                         {"reference"},
                         "≤ 0.55×",
                         [](double ratio) { return ratio <= 0.55; }},
                        {"Never measured", "launcher", {"reference"}, "", {}}});
  const std::string text = table.str();
  EXPECT_NE(text.find("| reference | 400 [200–1000] | 0.50× [0.50–0.60] |"), std::string::npos)
      << text;
  EXPECT_NE(text.find("≤ 0.55×: met"), std::string::npos) << text;
  EXPECT_EQ(text.find("Never measured"), std::string::npos) << text;
  EXPECT_DOUBLE_EQ(Median({3, 1, 2, 10}), 2.5);
}

// A goal against a later reference is judged on that reference's ratios and shown on its line.
TEST(FiguresTest, AGoalAgainstAnotherReferenceIsJudgedOnItsOwnRatios) {
  Figures figures;
  for (int run = 0; run < 3; ++run) {
    figures.Add("Memory (MiB)", "launcher", run, 100);
    figures.Add("Memory (MiB)", "first", run, 400);
    figures.Add("Memory (MiB)", "second", run, 125);
  }
  const auto atMost = [](double limit) { return [limit](double ratio) { return ratio <= limit; }; };
  std::ostringstream table;
  figures.Print(
      table, {{"Memory (MiB)",
               "launcher",
               {"first", "second", "third"},
               "≤ 0.5× first",
               atMost(0.5),
               false,
               {{"second", "≤ 0.75× second", atMost(0.75)}, {"third", "≤ 1× third", atMost(1)}}}});
  const std::string text = table.str();
  EXPECT_NE(text.find("≤ 0.5× first: met"), std::string::npos) << text;
  EXPECT_NE(
      text.find("| second | 125 [125–125] | 0.80× [0.80–0.80] | ≤ 0.75× second: **not met** |"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("| third | not measured | not measured | ≤ 1× third: — |"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace bench
