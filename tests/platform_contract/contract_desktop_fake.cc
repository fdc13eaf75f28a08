// The contract tests' view of the fake desktop: its records stand for the screen.

#include "platform/fake/fake_platform.h"
#include "tests/platform_contract/contract_desktop.h"

namespace contract {

using namespace platform;

void StartDesktop() {
  fake::Reset();
}

void DeliverPostedMessages() {
  fake::DeliverPostedMessages();
}

void ShowAndWait(Window topLevel) {
  ShowWindow(topLevel, ShowCommand::Show);
}

namespace {

// The topmost visible child window of `window` at a point in its window coordinates, with the
// point made the child's own, or `window` itself.
Window WindowAt(Window window, Point& at) {
  for (;;) {
    Window found = NO_WINDOW;
    for (Window child : fake::ChildWindows(window)) {
      const fake::WindowRecord* record = fake::FindWindow(child);
      const Rect& r = record->rect;
      if (record->visible && at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
        found = child;
      }
    }
    if (found == NO_WINDOW) return window;
    const Rect& r = fake::FindWindow(found)->rect;
    at = Point{at.x - r.left, at.y - r.top};
    window = found;
  }
}

}  // namespace

Color ShownColorAt(Window topLevel, Point at) {
  fake::DrawFrame();
  if (!IsWindowVisible(topLevel)) return DESKTOP_COLOR;
  // A window that filled nothing shows its parent's painting there, and the parent's parent's.
  Window window = WindowAt(topLevel, at);
  while (window != NO_WINDOW) {
    const fake::WindowRecord* record = fake::FindWindow(window);
    if (record->paintedBackground) return *record->paintedBackground;
    at = Point{at.x + record->rect.left, at.y + record->rect.top};
    window = record->parent;
  }
  return DESKTOP_COLOR;
}

Window CreateNativeChildWindow(Window parent, Rect rect, bool visible) {
  return fake::CreateNativeChildWindow(parent, rect, visible);
}

Window KeyboardFocus(Window topLevel) {
  return fake::KeyboardFocus(topLevel);
}

}  // namespace contract
