#include "client/popup_waiting_list.h"

#include <algorithm>
#include <utility>

#include "engine/cef_scoped_lock.h"

CefRefPtr<CefBrowser> PopupWaitingList::Enter(const void* key, CefRefPtr<CefBrowser> browser,
                                              bool& firstOfBurst) {
  firstOfBurst = false;
  CefRefPtr<CefBrowser> oldest;
  CefScopedLock scoped(lock);
  const bool present = std::any_of(waiting.begin(), waiting.end(),
                                   [key](const Waiting& entry) { return entry.key == key; });
  if (present) return nullptr;
  waiting.push_back({key, std::move(browser)});
  if (waiting.size() > POPUP_WAITING_LIMIT) {
    oldest = std::move(waiting.front().browser);
    waiting.pop_front();
    firstOfBurst = !full;
    full = true;
  }
  return oldest;
}

void PopupWaitingList::Leave(const void* key) {
  CefRefPtr<CefBrowser> leaving;
  {
    CefScopedLock scoped(lock);
    auto it = std::find_if(waiting.begin(), waiting.end(),
                           [key](const Waiting& entry) { return entry.key == key; });
    if (it == waiting.end()) return;
    leaving = std::move(it->browser);
    waiting.erase(it);
    full = false;
  }
  // The reference is released here, with the lock given up.
}

std::size_t PopupWaitingList::Count() {
  CefScopedLock scoped(lock);
  return waiting.size();
}
