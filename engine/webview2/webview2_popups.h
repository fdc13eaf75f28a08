#pragma once

// Blank popups on WebView2. A page that opens a popup on "" or "about:blank" often sends it on
// afterwards (`w = window.open(''); w.location = '…'`, a payment page's way). WebView2 shows no
// window of its own for a popup the binding handles, but the opener needs one to send on: the
// binding gives it a hidden view of its own, never shown, whose navigations go to the popup's
// client as the popup's navigations, so the same popup rules, flood guard and hand-off to the
// desktop apply; the client closes the popup, and with it the view, once it has decided.

#include <cstddef>

namespace engine_webview2 {

// Hidden popup views that may exist at once, from the request to their close. The client lets
// only a few popups wait (and closes the oldest); this bounds the views that a flood of requests
// makes before the client has heard of them. A blank popup past it gets no view: the page's
// window.open returns none, and one line on standard error names the first of such a burst.
constexpr std::size_t HIDDEN_POPUP_LIMIT = 8;

// How many hidden popup views exist now (main thread), for the tests that check a flood leaves
// nothing behind.
std::size_t HiddenPopupCount();

}  // namespace engine_webview2
