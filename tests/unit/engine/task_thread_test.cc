/*
 * Checks the worker thread that runs posted tasks: one at a time, in posting order, each released
 * after its run, with the queue drained on stopping. JournalTask records its run and its
 * destruction in a Journal shared by the test's tasks. The tests read the journal's order only
 * after the worker has ended, by Stop() or by the TaskThread's destruction.
 */
#include "engine/task_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_task.h"

namespace {

// What the tasks of one test saw.
struct Journal {
  // Guards order alone; the counters are atomic.
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> destroyed{0};
  std::atomic<int> wrongThread{0};
};

class JournalTask final : public CefTask, public CefRefCounted {
 public:
  JournalTask(Journal& journal, int number, std::function<void()> work = {})
      : journal(journal), number(number), work(std::move(work)) {}
  ~JournalTask() override { journal.destroyed.fetch_add(1); }

  void Execute(CefThreadId threadId) override {
    // fetch_add returns the count before this task, so anything but 0 means another task is still
    // inside Execute.
    if (journal.running.fetch_add(1) != 0) {
      journal.overlaps.fetch_add(1);
    }
    if (threadId != TID_FILE) {
      journal.wrongThread.fetch_add(1);
    }
    // Runs before the number is recorded and without the lock, so the work may block or post
    // further tasks.
    if (work) {
      work();
    }
    {
      std::lock_guard<std::mutex> lock(journal.mutex);
      journal.order.push_back(number);
    }
    journal.running.fetch_sub(1);
  }

 private:
  // The destructor writes to it too, so the journal must outlive every task; the tests declare it
  // before the TaskThread.
  Journal& journal;
  const int number;
  std::function<void()> work;
};

TEST(TaskThreadTest, RunsTasksOneAtATimeInPostingOrder) {
  Journal journal;
  {
    // Leaving the block destroys the thread object, which must first run what is still queued;
    // otherwise fewer than 200 numbers would be found.
    TaskThread thread(TID_FILE);
    for (int number = 0; number < 200; ++number) {
      // Some tasks take a while, so a second worker or a reordering would show.
      std::function<void()> work;
      if (number % 20 == 0) {
        work = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
      }
      EXPECT_TRUE(thread.PostTask(new JournalTask(journal, number, work)));
    }
  }
  std::vector<int> expected(200);
  for (int number = 0; number < 200; ++number) {
    expected[number] = number;
  }
  EXPECT_EQ(journal.order, expected);
  EXPECT_EQ(journal.overlaps, 0);
  EXPECT_EQ(journal.wrongThread, 0);
  EXPECT_EQ(journal.destroyed, 200);
}

TEST(TaskThreadTest, TasksFromSeveralPostersKeepEachPostersOrder) {
  Journal journal;
  {
    TaskThread thread(TID_FILE);
    std::vector<std::thread> posters;
    for (int poster = 0; poster < 4; ++poster) {
      posters.emplace_back([&thread, &journal, poster] {
        for (int index = 0; index < 100; ++index) {
          thread.PostTask(new JournalTask(journal, poster * 1000 + index));
        }
      });
    }
    for (auto& poster : posters) {
      poster.join();
    }
  }
  ASSERT_EQ(journal.order.size(), 400u);
  // A number is poster * 1000 + index, so 2057 is index 57 of poster 2. Starting at -1 lets index
  // 0 count as an advance.
  std::vector<int> last(4, -1);
  for (const int number : journal.order) {
    EXPECT_GT(number % 1000, last[number / 1000]);
    last[number / 1000] = number % 1000;
  }
  EXPECT_EQ(journal.overlaps, 0);
}

TEST(TaskThreadTest, ReleasesEachTaskRightAfterItRan) {
  Journal journal;
  TaskThread thread(TID_FILE);
  // The -1 tells a second task that never ran from one that saw no destruction.
  std::atomic<int> destroyedBeforeSecond{-1};
  thread.PostTask(new JournalTask(journal, 1));
  thread.PostTask(
      new JournalTask(journal, 2, [&] { destroyedBeforeSecond = journal.destroyed.load(); }));
  thread.Stop();
  EXPECT_EQ(destroyedBeforeSecond, 1);
  EXPECT_EQ(journal.destroyed, 2);
}

TEST(TaskThreadTest, StopRunsWhatIsQueuedIncludingTasksPostedWhileDraining) {
  Journal journal;
  TaskThread thread(TID_FILE);
  std::atomic<bool> release{false};
  // The first task holds the worker until everything else is queued behind it.
  thread.PostTask(new JournalTask(journal, 0, [&] {
    while (!release) {
      std::this_thread::yield();
    }
  }));
  // Task 3 is posted while task 1 runs, with task 2 already waiting, so it comes last.
  thread.PostTask(new JournalTask(
      journal, 1, [&] { EXPECT_TRUE(thread.PostTask(new JournalTask(journal, 3))); }));
  thread.PostTask(new JournalTask(journal, 2));
  // Stop waits for the worker, which waits for release; called on this thread it would never
  // return.
  std::thread stopper([&] { thread.Stop(); });
  // Gives the stopper time to enter Stop, so that task 3 meets a thread already draining.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release = true;
  stopper.join();
  EXPECT_EQ(journal.order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(journal.destroyed, 4);
}

TEST(TaskThreadTest, RefusesAndReleasesTasksAfterItStopped) {
  Journal journal;
  TaskThread thread(TID_FILE);
  thread.Stop();
  // Nobody else holds the task, so a refused post has to drop it or it leaks.
  EXPECT_FALSE(thread.PostTask(new JournalTask(journal, 1)));
  EXPECT_EQ(journal.destroyed, 1);
  EXPECT_TRUE(journal.order.empty());
  EXPECT_FALSE(thread.PostTask(nullptr));
  thread.Stop();
}

TEST(TaskThreadTest, KnowsItsOwnThread) {
  Journal journal;
  TaskThread thread(TID_FILE);
  EXPECT_FALSE(thread.IsCurrentThread());
  std::atomic<bool> inside{false};
  thread.PostTask(new JournalTask(journal, 1, [&] { inside = thread.IsCurrentThread(); }));
  thread.Stop();
  EXPECT_TRUE(inside);
}

}  // namespace
