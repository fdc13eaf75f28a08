// Posted tasks: the file thread runs its tasks one at a time in posting order, wherever they were
// posted from, and user-interface tasks run later on GTK's main thread, never inside the post, in
// the platform's one queue with the messages posted to its windows.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/cef_ref_counted.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "tests/engine_gui/test_support.h"

namespace engine_gui {
namespace {

struct Record {
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> offThread{false};
};

class RecordingTask final : public CefTask, public CefRefCounted {
 public:
  RecordingTask(Record* record, CefThreadId expected, int value, int children = 0)
      : record(record), expected(expected), value(value), children(children) {}

  void Execute(CefThreadId threadId) override {
    if (record->running.fetch_add(1) != 0) record->overlapped = true;
    if (threadId != expected || !CefCurrentlyOn(expected)) record->offThread = true;
    {
      std::lock_guard<std::mutex> lock(record->mutex);
      record->order.push_back(value);
    }
    // Tasks posted from a running task queue behind everything posted before them.
    for (int i = 1; i <= children; ++i) {
      CefPostTask(expected, new RecordingTask(record, expected, value * 100 + i));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    record->running.fetch_sub(1);
  }

 private:
  Record* record;
  CefThreadId expected;
  int value;
  int children;
};

// Holds the thread it runs on until the test opens it, so that everything the test posts is
// queued before the first recording task runs.
class GateTask final : public CefTask, public CefRefCounted {
 public:
  explicit GateTask(std::atomic<bool>* open) : open(open) {}
  void Execute(CefThreadId) override {
    while (!open->load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

 private:
  std::atomic<bool>* open;
};

TEST(TaskTest, FileThreadRunsTasksOneAtATimeInPostingOrder) {
  Record record;
  std::atomic<bool> open{false};
  ASSERT_TRUE(CefPostTask(TID_FILE, new GateTask(&open)));
  ASSERT_TRUE(CefPostTask(TID_FILE, new RecordingTask(&record, TID_FILE, 1, 2)));
  for (int value = 2; value <= 50; ++value) {
    ASSERT_TRUE(CefPostTask(TID_FILE, new RecordingTask(&record, TID_FILE, value)));
  }
  open = true;
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> lock(record.mutex);
    return record.order.size() == 52;
  }));
  std::vector<int> expected;
  for (int value = 1; value <= 50; ++value) expected.push_back(value);
  expected.push_back(101);
  expected.push_back(102);
  EXPECT_EQ(record.order, expected);
  EXPECT_FALSE(record.overlapped);
  EXPECT_FALSE(record.offThread);
  EXPECT_FALSE(CefCurrentlyOn(TID_FILE));
}

TEST(TaskTest, TasksPostedFromSeveralThreadsKeepEachThreadsOrder) {
  Record record;
  std::vector<std::thread> posters;
  for (int thread = 1; thread <= 4; ++thread) {
    posters.emplace_back([&record, thread] {
      for (int i = 0; i < 25; ++i)
        CefPostTask(TID_FILE, new RecordingTask(&record, TID_FILE, thread * 1000 + i));
    });
  }
  for (std::thread& poster : posters) poster.join();
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> lock(record.mutex);
    return record.order.size() == 100;
  }));
  std::vector<int> last(5, -1);
  for (int value : record.order) {
    EXPECT_GT(value % 1000, last[value / 1000]) << value;
    last[value / 1000] = value % 1000;
  }
  EXPECT_FALSE(record.overlapped);
}

TEST(TaskTest, UserInterfaceTasksRunLaterOnTheMainThreadInOrder) {
  Record record;
  EXPECT_TRUE(CefCurrentlyOn(TID_UI));
  ASSERT_TRUE(CefPostTask(TID_UI, new RecordingTask(&record, TID_UI, 1, 1)));
  ASSERT_TRUE(CefPostTask(TID_UI, new RecordingTask(&record, TID_UI, 2)));
  // From another thread, too.
  std::thread([&record] { CefPostTask(TID_UI, new RecordingTask(&record, TID_UI, 3)); }).join();
  EXPECT_TRUE(record.order.empty());
  ASSERT_TRUE(PumpUntil([&] { return record.order.size() == 4; }));
  EXPECT_EQ(record.order, (std::vector<int>{1, 2, 3, 101}));
  EXPECT_FALSE(record.offThread);
  EXPECT_FALSE(CefPostTask(TID_FILE, nullptr));
}

// What the window's procedure and the recording tasks saw, in arrival order: messages as their
// wParam, tasks as their value.
std::vector<int> g_arrivals;

constexpr std::uint32_t WM_ARRIVAL = platform::WM_USER + 7;

platform::LRESULT ArrivalProc(platform::Window window, std::uint32_t message,
                              platform::WPARAM wParam, platform::LPARAM lParam) {
  if (message == WM_ARRIVAL) {
    g_arrivals.push_back(static_cast<int>(wParam));
    return 0;
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}

class ArrivalTask final : public CefTask, public CefRefCounted {
 public:
  explicit ArrivalTask(int value) : value(value) {}
  void Execute(CefThreadId) override { g_arrivals.push_back(value); }

 private:
  int value;
};

// Messages posted to a window and user-interface tasks posted after them take their turns in the
// order of posting, whichever thread posted them: odd numbers are messages, even ones tasks.
TEST(TaskTest, UserInterfaceTasksAndPostedMessagesKeepThePostingOrder) {
  platform::WindowClass arrivals;
  arrivals.name = "TaskTestArrivals";
  arrivals.procedure = ArrivalProc;
  ASSERT_TRUE(platform::RegisterWindowClass(arrivals));
  const platform::Window window =
      platform::CreateTopLevelWindow("TaskTestArrivals", "arrivals", 0, 0, 0, 40, 40, 0);
  ASSERT_NE(window, platform::NO_WINDOW);
  g_arrivals.clear();
  auto post = [window](int first, int last) {
    for (int value = first; value <= last; ++value) {
      if (value % 2 == 1) {
        platform::PostMessage(window, WM_ARRIVAL, static_cast<platform::WPARAM>(value), 0);
      } else {
        CefPostTask(TID_UI, new ArrivalTask(value));
      }
    }
  };
  post(1, 6);
  std::thread([&post] { post(7, 12); }).join();
  post(13, 14);
  EXPECT_TRUE(g_arrivals.empty()) << "nothing runs inside the post";
  ASSERT_TRUE(PumpUntil([] { return g_arrivals.size() == 14; }));
  std::vector<int> expected;
  for (int value = 1; value <= 14; ++value) expected.push_back(value);
  EXPECT_EQ(g_arrivals, expected);
  platform::DestroyWindow(window);
}

}  // namespace
}  // namespace engine_gui
