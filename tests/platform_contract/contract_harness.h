#pragma once

// The harness's own window and message on a desktop backend, which the cases never see: a
// message posted to the window arrives after everything posted before it, because the queue
// keeps posting order, so its arrival tells the harness that those messages have been delivered.
// Each backend's contract desktop runs its own main thread until the mark arrives.

namespace contract {

// Registers the harness's window class and makes its window. A failure fails the case.
void MakeHarnessWindow();

// Posts the harness's mark behind every message posted so far; false when it cannot be posted.
bool PostHarnessMark();

// Whether the mark posted last has been delivered.
bool HarnessMarkDelivered();

}  // namespace contract
