/*
 * Replaces the engine's global functions for tests: they record their calls in the globals below
 * and answer with values the test has set, while the functions in fake_engine set those answers
 * and read the records. A posted task runs at once on the caller's thread, unless it is for
 * TID_FILE and StartFileThread has made a real thread. Delayed tasks are kept until
 * RunDelayedTasks. The globals have no lock and outlive a single test, so Reset must come between
 * tests.
 */
#include "tests/unit/fake_engine/fake_engine.h"

#include <future>
#include <memory>

#include "engine/cef_ref_counted.h"
#include "engine/cef_string.h"
#include "engine/task_thread.h"
#include "platform/platform.h"

namespace fake_engine {
namespace {

int g_initializeCalls = 0;
bool g_initializeResult = true;
CefSettings g_settings;
CefRefPtr<CefApp> g_application;
std::vector<BrowserRequest> g_requests;
// Null until StartFileThread; CefPostTask and CefCurrentlyOn choose their behaviour by it.
std::unique_ptr<TaskThread> g_fileThread;
std::vector<DelayedTask> g_delayedTasks;
bool g_loadingOver = true;
// What PostWhenEngineLoadingEnds asked for, posted when a test ends the loading.
platform::Window g_loadingEndWindow = platform::NO_WINDOW;
std::uint32_t g_loadingEndMessage = 0;
int g_abandonCalls = 0;
int g_loadingStartCalls = 0;
bool g_bindingPresent = true;

// Keeps its promise when it runs.
class SignalTask : public CefTask, public CefRefCounted {
 public:
  // Holds only a reference, so the promise must outlive the run, and a second run would throw.
  explicit SignalTask(std::promise<void>& ran) : ran(ran) {}
  void Execute(CefThreadId) override { ran.set_value(); }

 private:
  std::promise<void>& ran;
};

}  // namespace

// Also drops the references held to the application, clients and delayed tasks. The file thread is
// not touched; StopFileThread ends it.
void Reset() {
  g_initializeCalls = 0;
  g_initializeResult = true;
  g_settings = CefSettings();
  g_application = nullptr;
  g_requests.clear();
  g_delayedTasks.clear();
  g_loadingOver = true;
  g_loadingEndWindow = platform::NO_WINDOW;
  g_loadingEndMessage = 0;
  g_abandonCalls = 0;
  g_loadingStartCalls = 0;
  g_bindingPresent = true;
}

void SetInitializeResult(bool result) {
  g_initializeResult = result;
}

void SetEngineBindingPresent(bool present) {
  g_bindingPresent = present;
}

// Posts only on the change from loading to over, and forgets the window afterwards, so setting
// true twice posts one message.
void SetEngineLoadingOver(bool over) {
  const bool ends = over && !g_loadingOver;
  g_loadingOver = over;
  if (ends && g_loadingEndWindow != platform::NO_WINDOW) {
    platform::PostMessage(g_loadingEndWindow, g_loadingEndMessage, 0, 0);
    g_loadingEndWindow = platform::NO_WINDOW;
  }
}
int AbandonCalls() {
  return g_abandonCalls;
}
int LoadingStartCalls() {
  return g_loadingStartCalls;
}

int InitializeCalls() {
  return g_initializeCalls;
}
const CefSettings& LastSettings() {
  return g_settings;
}
CefRefPtr<CefApp> LastApplication() {
  return g_application;
}
const std::vector<BrowserRequest>& BrowserRequests() {
  return g_requests;
}
const std::vector<DelayedTask>& DelayedTasks() {
  return g_delayedTasks;
}

void RunDelayedTasks() {
  std::vector<DelayedTask> due;
  // Emptying the list first lets a running task post further delayed tasks without disturbing this
  // loop; those wait for the next call. The recorded delays are not waited for.
  due.swap(g_delayedTasks);
  for (DelayedTask& delayed : due) CefPostTask(delayed.threadId, std::move(delayed.task));
}

void StartFileThread() {
  if (!g_fileThread) g_fileThread = std::make_unique<TaskThread>(TID_FILE);
}

// Once the pointer is null, tasks for TID_FILE run on the caller's thread again.
void StopFileThread() {
  if (!g_fileThread) return;
  g_fileThread->Stop();
  g_fileThread.reset();
}

void WaitForFileThread() {
  if (!g_fileThread) return;
  std::promise<void> ran;
  std::future<void> done = ran.get_future();
  // Waits only if the task was accepted, since a refused one would never keep the promise.
  if (g_fileThread->PostTask(new SignalTask(ran))) done.wait();
}

}  // namespace fake_engine

void StartLoadingEngine() {
  ++fake_engine::g_loadingStartCalls;
}

void PostWhenEngineLoadingEnds(platform::Window window, std::uint32_t message) {
  if (fake_engine::g_loadingOver) {
    platform::PostMessage(window, message, 0, 0);
    return;
  }
  // There is room for one waiter: a second request made during loading replaces the first.
  fake_engine::g_loadingEndWindow = window;
  fake_engine::g_loadingEndMessage = message;
}

bool IsEngineLoadingOver() {
  return fake_engine::g_loadingOver;
}

// Ends the loading without posting. As loading then counts as over, a later
// SetEngineLoadingOver(true) posts nothing either.
void AbandonEngineLoading() {
  ++fake_engine::g_abandonCalls;
  fake_engine::g_loadingOver = true;
  fake_engine::g_loadingEndWindow = platform::NO_WINDOW;
}

bool IsEngineBindingPresent() {
  return fake_engine::g_bindingPresent;
}

bool CefInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  ++fake_engine::g_initializeCalls;
  fake_engine::g_settings = settings;
  fake_engine::g_application = app;
  return fake_engine::g_initializeResult;
}

bool CefCreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                      const CefString& url, const CefBrowserSettings& settings) {
  // The stored request keeps a reference to the client until Reset.
  fake_engine::g_requests.push_back({windowInfo, client, url.ToString(), settings});
  return true;
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  if (threadId == TID_FILE && fake_engine::g_fileThread) {
    return fake_engine::g_fileThread->PostTask(std::move(task));
  }
  // Tests that need a thread run the task themselves; the fake runs it at once.
  task->Execute(TID_FILE);
  return true;
}

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs) {
  // Without a real delay the task skips the list and follows the rules of CefPostTask.
  if (delayMs <= 0) return CefPostTask(threadId, std::move(task));
  fake_engine::g_delayedTasks.push_back({threadId, std::move(task), delayMs});
  return true;
}

// Only TID_FILE with a running file thread is really checked; otherwise the answer is true, which
// suits tasks run on the caller's thread.
bool CefCurrentlyOn(CefThreadId threadId) {
  if (threadId == TID_FILE && fake_engine::g_fileThread) {
    return fake_engine::g_fileThread->IsCurrentThread();
  }
  return true;
}
