// How many script dialogs a page may show before the rest are suppressed, driven by a clock of
// the test's own.

#include "base/script_dialog_limit.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Verdict = ScriptDialogLimit::Verdict;

const RecentEvents::Clock::time_point START{};

// A page that reloads itself and asks again each time is one run: it stays suppressed for as long
// as it keeps asking within the window, and only a whole quiet window lifts it.
TEST(ScriptDialogLimitTest, AfterThreeDialogsInAShortTimeTheRestWaitForAQuietWindow) {
  ScriptDialogLimit limit;
  EXPECT_EQ(limit.Judge(START), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 2s), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 4s), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 6s), Verdict::SuppressFirst);
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(limit.Judge(START + 6s + i * 15s), Verdict::Suppress) << i;
  }
  const auto last = START + 6s + 30 * 15s;
  EXPECT_EQ(limit.Judge(last + SCRIPT_DIALOG_RUN_WINDOW - 1ms), Verdict::Suppress);
  const auto quiet = last + SCRIPT_DIALOG_RUN_WINDOW - 1ms + SCRIPT_DIALOG_RUN_WINDOW;
  EXPECT_EQ(limit.Judge(quiet), Verdict::Show);
  EXPECT_EQ(limit.Judge(quiet + 1s), Verdict::Show);
  EXPECT_EQ(limit.Judge(quiet + 2s), Verdict::Show);
  EXPECT_EQ(limit.Judge(quiet + 3s), Verdict::SuppressFirst);
}

TEST(ScriptDialogLimitTest, DialogsFurtherApartThanTheWindowAreAllShown) {
  ScriptDialogLimit limit;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(limit.Judge(START + i * 7s), Verdict::Show) << i;
  }
  // Exactly the window's length after the first of three, the first no longer counts.
  ScriptDialogLimit edge;
  EXPECT_EQ(edge.Judge(START), Verdict::Show);
  EXPECT_EQ(edge.Judge(START + 1s), Verdict::Show);
  EXPECT_EQ(edge.Judge(START + 2s), Verdict::Show);
  EXPECT_EQ(edge.Judge(START + SCRIPT_DIALOG_RUN_WINDOW), Verdict::Show);
  EXPECT_EQ(edge.Judge(START + SCRIPT_DIALOG_RUN_WINDOW + 500ms), Verdict::SuppressFirst);
}

}  // namespace
