#include "engine/engine_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_task.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace {

// Where a task ran, as the task and EngineThreads::CurrentlyOn saw it there.
struct Seen {
  std::atomic<bool> ran{false};
  std::atomic<bool> released{false};
  std::atomic<int> threadId{-1};
  std::atomic<bool> onUi{false};
  std::atomic<bool> onIo{false};
  std::atomic<bool> onFile{false};
  std::atomic<bool> releasedWhereItRan{false};
  std::thread::id ranOn;
};

class LookingTask final : public CefTask, public CefRefCounted {
 public:
  LookingTask(const EngineThreads& threads, Seen& seen) : threads(threads), seen(seen) {}
  ~LookingTask() override {
    seen.releasedWhereItRan = seen.ran && std::this_thread::get_id() == seen.ranOn;
    seen.released = true;
  }

  void Execute(CefThreadId threadId) override {
    seen.threadId = threadId;
    seen.onUi = threads.CurrentlyOn(TID_UI);
    seen.onIo = threads.CurrentlyOn(TID_IO);
    seen.onFile = threads.CurrentlyOn(TID_FILE);
    seen.ranOn = std::this_thread::get_id();
    seen.ran = true;
  }

 private:
  const EngineThreads& threads;
  Seen& seen;
};

bool WaitFor(const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The fake desktop, whose main thread is the test's.
class EngineThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::Reset();
    platform::InitializePlatform();
  }
};

struct ThreadCase {
  CefThreadId threadId;
  bool ui, io, file;
};

// Each thread's task runs there, is told so, is released there, and is on that thread only.
TEST_F(EngineThreadsTest, EachTaskRunsAndIsReleasedOnItsOwnThreadAlone) {
  EngineThreads threads;
  for (const ThreadCase& c :
       {ThreadCase{TID_UI, true, false, false}, ThreadCase{TID_IO, false, true, false},
        ThreadCase{TID_FILE, false, false, true}}) {
    SCOPED_TRACE(c.threadId);
    Seen seen;
    ASSERT_TRUE(threads.PostTask(c.threadId, new LookingTask(threads, seen)));
    if (c.threadId == TID_UI) {
      EXPECT_FALSE(seen.ran) << "a main-thread task waits in the main queue";
      platform::fake::DeliverPostedMessages();
    }
    ASSERT_TRUE(WaitFor([&] { return seen.released.load(); }));
    EXPECT_EQ(seen.threadId, c.threadId);
    EXPECT_EQ(seen.onUi, c.ui);
    EXPECT_EQ(seen.onIo, c.io);
    EXPECT_EQ(seen.onFile, c.file);
    EXPECT_TRUE(seen.releasedWhereItRan);
  }
  EXPECT_TRUE(threads.CurrentlyOn(TID_UI)) << "the test runs on the main thread";
  EXPECT_FALSE(threads.CurrentlyOn(TID_IO));
  EXPECT_FALSE(threads.CurrentlyOn(static_cast<CefThreadId>(7)));
}

// What cannot run is refused at once and released on the caller's thread: no task, a number
// that names no engine thread, and a worker that has stopped.
TEST_F(EngineThreadsTest, RefusesWhatCannotRunAndReleasesItAtOnce) {
  EngineThreads threads;
  EXPECT_FALSE(threads.PostTask(TID_FILE, nullptr));
  {
    Seen seen;
    EXPECT_FALSE(threads.PostTask(static_cast<CefThreadId>(7), new LookingTask(threads, seen)));
    EXPECT_TRUE(seen.released);
    EXPECT_FALSE(seen.ran);
  }
  threads.Stop();
  for (CefThreadId stopped : {TID_IO, TID_FILE}) {
    Seen seen;
    EXPECT_FALSE(threads.PostTask(stopped, new LookingTask(threads, seen)));
    EXPECT_TRUE(seen.released);
    EXPECT_FALSE(seen.ran);
  }
  // The main thread's queue is the platform's, which outlives the workers.
  Seen seen;
  EXPECT_TRUE(threads.PostTask(TID_UI, new LookingTask(threads, seen)));
  platform::fake::DeliverPostedMessages();
  EXPECT_TRUE(seen.ran);
}

}  // namespace
