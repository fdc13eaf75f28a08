#pragma once

// The popups that are open and wait for their opener: a blank popup stays, hidden, until its
// opener sends it to an address or closes it, which a payment page may do long after opening it
// (the address comes from its server). No time limit cuts such a popup off; instead at most
// POPUP_WAITING_LIMIT popups wait at once, and a further one makes the oldest waiting popup go.
// A popup enters when it exists and leaves when it is handed on, refused or closed. Shared by
// every popup of the launcher's browser client; safe from any thread.

#include <cstddef>
#include <deque>

#include "engine/cef_browser.h"
#include "engine/cef_critical_section.h"
#include "engine/cef_ref_ptr.h"

constexpr std::size_t POPUP_WAITING_LIMIT = 4;

class PopupWaitingList {
 public:
  PopupWaitingList() = default;
  PopupWaitingList(const PopupWaitingList&) = delete;
  PopupWaitingList& operator=(const PopupWaitingList&) = delete;

  // Enters the popup known by `key` (its client), whose browser is `browser`, as the newest
  // waiting popup, unless it waits already. Returns the browser of the oldest waiting popup when
  // that one must now go to keep the limit, which the caller closes with the lock given up, and
  // none otherwise; `firstOfBurst` then says whether it is the first to go since the list last
  // had room, so a burst of such closes is reported once. The list holds a reference to each
  // waiting browser until it leaves.
  CefRefPtr<CefBrowser> Enter(const void* key, CefRefPtr<CefBrowser> browser, bool& firstOfBurst);

  // Takes the popup known by `key` out of the list, if it is there, dropping the reference to
  // its browser with the lock given up.
  void Leave(const void* key);

  // How many popups wait now.
  std::size_t Count();

 private:
  struct Waiting {
    const void* key;
    CefRefPtr<CefBrowser> browser;
  };

  CefCriticalSection lock;
  // Oldest first.
  std::deque<Waiting> waiting;
  // Set when a popup went to keep the limit; cleared when the list has room again.
  bool full = false;
};
