// How many script dialogs a page may show before the rest are suppressed, driven by a clock of
// the test's own.

#include "base/script_dialog_limit.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Verdict = ScriptDialogLimit::Verdict;

const RecentEvents::Clock::time_point START{};

TEST(ScriptDialogLimitTest, AfterThreeDialogsInAShortTimeTheRestWaitForAnotherPage) {
  ScriptDialogLimit limit;
  EXPECT_EQ(limit.Judge(START), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 2s), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 4s), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 6s), Verdict::SuppressFirst);
  EXPECT_EQ(limit.Judge(START + 7s), Verdict::Suppress);
  // Time alone does not lift it: the page must change.
  EXPECT_EQ(limit.Judge(START + 10min), Verdict::Suppress);
  limit.PageChanged();
  EXPECT_EQ(limit.Judge(START + 10min + 1s), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 10min + 2s), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 10min + 3s), Verdict::Show);
  EXPECT_EQ(limit.Judge(START + 10min + 4s), Verdict::SuppressFirst);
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
