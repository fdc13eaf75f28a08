#pragma once

// The engine's entry points. They are declared here and implemented by the engine binding
// (engine/webkit), or by a fake in unit tests, so portable code can call them without seeing
// the engine itself.

#include <cstdint>

#include "engine/cef_app.h"
#include "engine/cef_browser_settings.h"
#include "engine/cef_client.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_settings.h"
#include "engine/cef_string.h"
#include "engine/cef_task.h"
#include "engine/cef_thread_id.h"
#include "engine/cef_window_info.h"
#include "platform/platform.h"

// Starts making the engine ready in the background, so that CefInitialize later finds it ready
// instead of doing that work itself; the engine does not start here. Calling it is optional,
// and calls after the first do nothing. Main thread; the launcher calls it right after the
// platform has started, before it makes the skin, or (on a machine of two or fewer CPUs, where
// the loading would take the skin's time) StartBrowser calls it once the skin's first frame is
// on screen. The launcher's executable, which loads the engine binding at run time, loads the
// binding here; programs that link the binding itself, and the unit tests' fake, have nothing to
// load.
void StartLoadingEngine();

// Posts `message` (wParam and lParam 0) to `window` once the loading that StartLoadingEngine
// began has ended, with the engine ready or known to be missing, so that a caller waiting for it
// starts the engine at that moment instead of looking again and again; posts it at once when the
// loading is over already (IsEngineLoadingOver). One window and message are kept: a later call
// replaces them. Nothing is posted for a loading given up on (AbandonEngineLoading). Main thread.
// Provided with StartLoadingEngine, by the binding itself (where it posts at once) and by the
// unit tests' fake.
void PostWhenEngineLoadingEnds(platform::Window window, std::uint32_t message);

// Whether CefInitialize would now start without waiting for the loading that StartLoadingEngine
// began: true once that loading has ended (with the engine ready or known to be missing), once it
// was given up on, and when none was started. Lets the launcher keep its window working while it
// waits. Main thread. Provided with StartLoadingEngine; programs that link the binding itself
// load nothing and are always over, as is the unit tests' fake unless a test says otherwise.
bool IsEngineLoadingOver();

// Gives up on a loading that StartLoadingEngine began and that has not ended: CefInitialize then
// returns false at once, nothing waits for the loading again, and it ends with the process. Says
// so in one line on standard error; does nothing when the loading has ended or none was started.
// Main thread. Provided with StartLoadingEngine, by the binding itself (where it does nothing) and
// by the unit tests' fake.
void AbandonEngineLoading();

// Whether the engine binding is there: false when the launcher's executable has no usable engine
// module (its loading said why on standard error, or was given up on), true in programs that link
// the binding itself and in the unit tests' fake unless a test says otherwise. Meaningful once
// CefInitialize has returned, which waits for the loading; it does not wait itself. Lets the
// launcher tell a missing module, the launcher's own damage, from an engine that could not start.
// Main thread.
bool IsEngineBindingPresent();

// Starts the engine. `settings` is copied during the call; `app`, which may be none, is kept and
// asked for its proxy handler. Returns false when the engine could not start. Called once, on
// the main thread.
bool CefInitialize(const CefSettings& settings, CefRefPtr<CefApp> app);

// Asks the engine for a new browser showing `url`, in a window placed as `windowInfo` says.
// The request is asynchronous: the arguments are copied during the call, `client` is kept, and
// the client's OnAfterCreated follows on an engine thread once the browser exists. Returns
// false when the request was refused.
bool CefCreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                      const CefString& url, const CefBrowserSettings& settings);

// Queues `task` on the engine thread `threadId`, where its Execute runs later; the thread
// releases the task after running it. Tasks posted to TID_FILE run one at a time in posting
// order. Safe from any thread. Returns false when the task could not be queued.
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);

// Queues `task` on the engine thread `threadId` as CefPostTask does, once `delayMs` milliseconds
// have passed (at once for 0 or less). Safe from any thread. Returns false when the task could
// not be queued; a task that is due after the engine has stopped is dropped unrun.
bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs);

// True when the calling thread is the engine thread `threadId`.
bool CefCurrentlyOn(CefThreadId threadId);
