/*
 * Checks tasks that wrap a method or a function together with its arguments. Constructing a task
 * only binds the call; Execute performs it. A method task also holds a reference to its object
 * until the task is released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_runnable_function.h"
#include "engine/cef_runnable_method.h"
#include "engine/cef_task.h"

namespace {

class Recorder final : public CefRefCounted {
 public:
  explicit Recorder(bool& destroyed) : destroyed(destroyed) {}
  ~Recorder() override { destroyed = true; }

  void Step() { calls.push_back("step"); }
  void Named(const std::string& name, int count) {
    calls.push_back(name + "x" + std::to_string(count));
  }

  std::vector<std::string> calls;

 private:
  // Refers to a flag outside the object, so the test can still read it after the destruction.
  bool& destroyed;
};

TEST(RunnableMethodTest, KeepsItsObjectAliveUntilTheTaskIsReleased) {
  bool destroyed = false;
  auto* recorder = new Recorder(destroyed);
  CefRefPtr<Recorder> holder = recorder;
  CefRefPtr<CefTask> task = new CefRunnableMethod(recorder, &Recorder::Step);
  EXPECT_EQ(recorder->GetRefCt(), 2);

  // Leaves the task as the only holder, so the object must survive both this and the call to
  // Execute.
  holder = nullptr;
  EXPECT_FALSE(destroyed);
  task->Execute(TID_FILE);
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"step"});
  EXPECT_FALSE(destroyed);
  task = nullptr;
  EXPECT_TRUE(destroyed);
}

TEST(RunnableMethodTest, PassesCopiesOfTheBoundArguments) {
  bool destroyed = false;
  CefRefPtr<Recorder> recorder = new Recorder(destroyed);
  std::string name = "chunk";
  CefRefPtr<CefTask> task = new CefRunnableMethod(recorder.get(), &Recorder::Named, name, 3);
  // The task copied the name when it was built, so the call still yields chunk, x and 3.
  name = "changed";
  task->Execute(TID_FILE);
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"chunkx3"});
}

// A plain function has no object to record into, so its calls go to a global that the test clears
// first.
std::vector<int> g_closed;
void Close(int handle) {
  g_closed.push_back(handle);
}

TEST(RunnableFunctionTest, CallsTheFunctionWithItsBoundArgument) {
  g_closed.clear();
  CefRefPtr<CefTask> task = new CefRunnableFunction(&Close, 7);
  EXPECT_TRUE(g_closed.empty());
  task->Execute(TID_FILE);
  EXPECT_EQ(g_closed, std::vector<int>{7});
}

}  // namespace
