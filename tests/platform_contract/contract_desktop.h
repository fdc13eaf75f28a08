#pragma once

// What the platform contract tests need of a backend beyond platform.h: starting it for a case,
// running the main thread until the posted messages are through, what the screen shows, and the
// native child windows and keyboard focus that only platform-bound code sees. Each backend's
// test executable links one implementation: contract_desktop_fake.cc for the fake,
// contract_desktop_gtk.cc for the desktop backend on a real X server.

#include "platform/platform.h"

namespace contract {

// What the screen shows where no window of the case shows anything.
constexpr platform::Color DESKTOP_COLOR = 0x204060;

// Makes the backend ready for one case: a fresh fake, or the connection to the X server.
void StartDesktop();

// Runs the main thread until every message posted before this call has been delivered or
// dropped, or the quit message has been taken (as the message loop would take it).
void DeliverPostedMessages();

// Shows a top-level window and waits until the screen shows it.
void ShowAndWait(platform::Window topLevel);

// Lets every shown window draw, and returns the colour the screen shows at a point in a shown
// top-level window's coordinates: the window's own painting there, or what shows through it
// (DESKTOP_COLOR where nothing of the case's windows does).
platform::Color ShownColorAt(platform::Window topLevel, platform::Point at);

// Places a native child window that can take the keyboard focus inside a window of a registered
// class, at a rectangle in the parent's window coordinates, as the engine binding places the
// browser. Its messages get default processing.
platform::Window CreateNativeChildWindow(platform::Window parent, platform::Rect rect,
                                         bool visible);

// The child window that holds a top-level window's keyboard focus, or NO_WINDOW.
platform::Window KeyboardFocus(platform::Window topLevel);

}  // namespace contract
