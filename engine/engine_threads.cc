/*
 * Routes a task by its thread number to the platform's main-thread queue or one of two workers,
 * and answers thread checks by the same mapping.
 */
#include "engine/engine_threads.h"

#include <utility>

#include "platform/platform.h"

bool EngineThreads::PostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  if (!task) return false;
  switch (threadId) {
    case TID_UI:
      platform::PostTask([task = std::move(task)]() mutable {
        task->Execute(TID_UI);
        // Drops this reference right after the run, on the main thread, not whenever the closure
        // is destroyed.
        task = nullptr;
      });
      return true;
    case TID_IO:
      return ioThread.PostTask(std::move(task));
    case TID_FILE:
      return fileThread.PostTask(std::move(task));
  }
  return false;
}

bool EngineThreads::CurrentlyOn(CefThreadId threadId) const {
  switch (threadId) {
    case TID_UI:
      return platform::IsMainThread();
    case TID_IO:
      return ioThread.IsCurrentThread();
    case TID_FILE:
      return fileThread.IsCurrentThread();
  }
  return false;
}

void EngineThreads::Stop() {
  // File goes first, so its last tasks can still post to the IO worker while draining.
  fileThread.Stop();
  ioThread.Stop();
}
