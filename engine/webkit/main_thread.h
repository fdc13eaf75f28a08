#pragma once

// The engine's user-interface thread is GTK's main thread, which is also the launcher's window
// thread: every WebKit object lives there. This is where the binding learns which thread that is,
// checks it, and queues work for it.

#include <functional>

namespace engine_webkit {

// Records the calling thread as the main thread. Called once, when the engine starts.
void SetMainThread();

// True when the main thread has been recorded and the calling thread is it.
bool IsMainThread();

// Aborts the process with a line on standard error naming `operation` when the calling thread is
// not the main thread. For entry points that touch WebKit objects directly.
void AssertMainThread(const char* operation);

// Queues `work` to run on the main thread from an idle callback of GTK's main loop, after all
// work queued before it. Safe from any thread, the main thread included; `work` never runs
// inside this call, so a caller may hold whatever state the work needs changed later.
void PostToMainThread(std::function<void()> work);

}  // namespace engine_webkit
