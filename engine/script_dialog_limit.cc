/*
 * Lets script dialogs show up to a limit, then suppresses them until the page changes.
 */
#include "engine/script_dialog_limit.h"

ScriptDialogLimit::Verdict ScriptDialogLimit::Judge(RecentEvents::Clock::time_point now) {
  if (suppressing) return Verdict::Suppress;
  if (shown.CountAt(now) < SCRIPT_DIALOG_RUN_LIMIT) {
    shown.Add(now);
    return Verdict::Show;
  }
  // Stays set until PageChanged, so SuppressFirst is returned once.
  suppressing = true;
  return Verdict::SuppressFirst;
}

void ScriptDialogLimit::PageChanged() {
  suppressing = false;
  shown.Clear();
}
