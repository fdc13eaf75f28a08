// One launcher per identity under Wine, with real processes: a later start asks the running one
// to come forward and ends; one that gets no answer, or finds the name held by another program,
// runs alone.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/windows/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using windows_test::ChildProcess;

// The exit code of a start that found a running launcher which answered.
constexpr DWORD ANSWERED = 10;

class InstanceTest : public ::testing::Test {
 protected:
  // An identity of this run alone, in the launcher's form.
  std::wstring Identity(const char* which) const {
    return L"org.velkaran.Launcher.U" + std::to_wstring(GetCurrentProcessId()) + L".D" +
           windows_test::Wide(which);
  }
  fs::path File(const std::string& name) const { return scratch.path() / name; }
  // Starts a probe in `mode` and waits until it says it holds the identity.
  std::unique_ptr<ChildProcess> StartHolder(const std::wstring& program, const wchar_t* mode,
                                            const std::wstring& identity, const std::string& name) {
    auto holder = std::make_unique<ChildProcess>(
        program, std::vector<std::wstring>{mode, identity, L"20", File(name).wstring()},
        File(name + ".err"));
    EXPECT_TRUE(holder->started());
    const auto ready = windows_test::WaitForFile(File(name), 20s);
    EXPECT_TRUE(ready.has_value() && ready->find("ready") != std::string::npos)
        << windows_test::ReadFileText(File(name + ".err")).value_or("");
    return holder;
  }
  // Starts a later launcher of the identity and returns its exit code and how long it took.
  DWORD StartLater(const std::wstring& identity, const std::string& name,
                   std::chrono::milliseconds& took) {
    const auto begun = std::chrono::steady_clock::now();
    ChildProcess later(probe, {L"instance", identity, L"0", File(name).wstring()},
                       File(name + ".err"));
    const auto code = later.Wait(20s);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 begun);
    EXPECT_TRUE(code.has_value()) << "the later start did not end";
    return code.value_or(0xFFFF);
  }
  std::string ErrorsOf(const std::string& name) const {
    return windows_test::ReadFileText(File(name + ".err")).value_or("");
  }
  const std::wstring probe = windows_test::BuildProgram(VELK_PROBE);
  test_support::TempFolder scratch;
};

TEST_F(InstanceTest, LaterStartBringsTheFirstForwardAndEnds) {
  const std::wstring identity = Identity("A");
  auto first = StartHolder(probe, L"instance", identity, "first");
  std::chrono::milliseconds took{};
  EXPECT_EQ(StartLater(identity, "second", took), ANSWERED) << ErrorsOf("second");
  EXPECT_LT(took, 10s);
  EXPECT_NE(windows_test::ReadFileText(File("first")).value_or("").find("forward"),
            std::string::npos);
  // The later start showed nothing and held nothing: it never said it was ready.
  EXPECT_FALSE(fs::exists(File("second")));
  // Another identity (another deployment folder) runs beside it.
  EXPECT_EQ(StartLater(Identity("B"), "other", took), 0u) << ErrorsOf("other");
  EXPECT_TRUE(fs::exists(File("other")));
}

TEST_F(InstanceTest, TheNameIsFreeOnceTheFirstHasEnded) {
  const std::wstring identity = Identity("C");
  { auto first = StartHolder(probe, L"instance", identity, "first"); }
  std::chrono::milliseconds took{};
  EXPECT_EQ(StartLater(identity, "second", took), 0u) << ErrorsOf("second");
  EXPECT_TRUE(fs::exists(File("second")));
}

// A first launcher that does not answer (hung, say) costs the later start at most about two
// seconds and a line; the player still gets a launcher.
TEST_F(InstanceTest, FirstThatDoesNotAnswerLeavesTheLaterOneRunning) {
  const std::wstring identity = Identity("D");
  auto first = StartHolder(probe, L"deaf", identity, "first");
  std::chrono::milliseconds took{};
  EXPECT_EQ(StartLater(identity, "second", took), 0u);
  EXPECT_LT(took, 10s);
  EXPECT_NE(ErrorsOf("second").find("does not answer"), std::string::npos) << ErrorsOf("second");
}

// Another program of the same user that holds the name and a window of the same class, answering
// as a launcher would, is not obeyed: the later start runs alone, with a line. A mutex made as the
// launcher makes it leaves the window's program to tell, and the line names it.
TEST_F(InstanceTest, AnotherProgramHoldingTheNameIsNotObeyed) {
  const fs::path other = File("other-program.exe");
  ASSERT_TRUE(CopyFileW(probe.c_str(), other.wstring().c_str(), FALSE));
  struct Case {
    const wchar_t* mode;
    const char* identity;
    const char* line;
  };
  for (const Case& c : {Case{L"squat", "E", "held by another program"},
                        Case{L"squat-owned", "F", "other-program.exe"}}) {
    SCOPED_TRACE(c.identity);
    const std::wstring identity = Identity(c.identity);
    auto squatter =
        StartHolder(other.wstring(), c.mode, identity, std::string("squatter") + c.identity);
    std::chrono::milliseconds took{};
    const std::string later = std::string("later") + c.identity;
    EXPECT_EQ(StartLater(identity, later, took), 0u);
    EXPECT_NE(ErrorsOf(later).find(c.line), std::string::npos) << ErrorsOf(later);
    EXPECT_NE(ErrorsOf(later).find("this launcher runs alone"), std::string::npos);
  }
}

}  // namespace
