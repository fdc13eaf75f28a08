// The main thread's one queue: messages posted to windows and tasks posted for the main thread
// take their turns in the order they were posted, whichever thread posted them, and only the
// thread that started the platform is the main thread. The same cases run on the desktop backend
// (a GUI test) and on the fake that unit tests link.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

using namespace platform;

constexpr std::uint32_t WM_ARRIVAL = WM_USER + 3;

// What reached the main thread, in arrival order: messages as their wParam, tasks as the number
// they were posted with.
std::vector<int> g_arrivals;
bool g_ranOffTheMainThread = false;

LRESULT ArrivalProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ARRIVAL) {
    g_arrivals.push_back(static_cast<int>(wParam));
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

void Arrive(int value) {
  if (!IsMainThread()) g_ranOffTheMainThread = true;
  g_arrivals.push_back(value);
}

TEST(MainThreadQueueTest, MessagesAndTasksArriveOnTheMainThreadInPostingOrder) {
  ASSERT_TRUE(InitializePlatform());
  EXPECT_TRUE(IsMainThread());
  bool workerIsMain = true;
  std::thread([&workerIsMain] { workerIsMain = IsMainThread(); }).join();
  EXPECT_FALSE(workerIsMain);

  WindowClass arrivals;
  arrivals.name = "MainThreadQueueArrivals";
  arrivals.procedure = ArrivalProc;
  ASSERT_TRUE(RegisterWindowClass(arrivals));
  const Window window =
      CreateTopLevelWindow("MainThreadQueueArrivals", "arrivals", 0, 0, 0, 40, 40, NO_WINDOW);
  ASSERT_NE(window, NO_WINDOW);

  // Odd numbers are messages and even ones tasks, posted from the main thread, then from another
  // thread, then from the main thread again.
  auto post = [window](int first, int last) {
    for (int value = first; value <= last; ++value) {
      if (value % 2 == 1) {
        EXPECT_TRUE(PostMessage(window, WM_ARRIVAL, static_cast<WPARAM>(value), 0));
      } else {
        PostTask([value] { Arrive(value); });
      }
    }
  };
  post(1, 3);
  // A task that posts queues behind everything posted before it ran.
  PostTask([window] {
    Arrive(4);
    PostMessage(window, WM_ARRIVAL, 101, 0);
    PostTask([] { Arrive(102); });
  });
  std::thread([&post] { post(5, 8); }).join();
  post(9, 10);
  // The quit message comes after all of it, posted by the last task.
  PostTask([] {
    Arrive(11);
    PostQuitMessage(7);
  });
  EXPECT_TRUE(g_arrivals.empty()) << "nothing runs inside a post";

  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_EQ(g_arrivals, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 101, 102}));
  EXPECT_FALSE(g_ranOffTheMainThread);
  DestroyWindow(window);
}

}  // namespace
