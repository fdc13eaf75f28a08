#pragma once

// The six buttons painted into the skin. They exist only as pictures, so this table gives them
// their extent and their state: a press over a button arms it, a release over an armed button
// fires its action and makes it idle again. Rows are always evaluated in table order.

#include "launcher/skin.h"
#include "platform/platform.h"

// Turns a main-window client position into skin coordinates: the client area starts this far
// below the window's top edge, where the never-drawn menu keeps its place.
constexpr int CLIENT_TOP_OFFSET = 30;
static_assert(CLIENT_TOP_OFFSET == platform::MENU_BAR_HEIGHT,
              "the client area of the main window starts below its menu's place");

struct SkinButton {
  // The button's extent is its image's current size, read at every test.
  SkinImage image;
  // Top-left corner in skin coordinates, the same point at which its image is drawn.
  int left;
  int top;
  // What a release over the armed button does.
  void (*action)();
  // Whether the hand cursor shows over it: true for the four link buttons.
  bool handCursor;
  // What a player reads for it: the label painted on it, or what a window button does.
  const char* name;
  // Pressed, and waiting for a release over it.
  bool armed;
};

// Rows of g_skinButtons.
enum SkinButtonRow {
  MINIMIZE_BUTTON,
  CLOSE_BUTTON,
  WEB_BUTTON,
  CHARGE_BUTTON,
  SERVICE_BUTTON,
  BBS_BUTTON,
  SKIN_BUTTON_COUNT
};

extern SkinButton g_skinButtons[SKIN_BUTTON_COUNT];

// The row whose button has the keyboard focus, which shows a focus ring; NO_SKIN_BUTTON when
// none has it.
constexpr int NO_SKIN_BUTTON = -1;
extern int g_focusedSkinButton;

// The rectangle where the button's image is painted, in skin coordinates: its image's current
// size at its corner. The hot area of the pointer is one pixel wider and taller (IsInSkinButton).
platform::Rect SkinButtonRect(const SkinButton& button);

// The skin point of a mouse message's position (lParam).
SkinPoint SkinPointFromParam(platform::LPARAM lParam);

// True when the point lies in the button. Both edges count, so the hot area is one pixel wider
// and taller than the image, and an empty image leaves the single point (left, top). The
// comparison is signed: negative coordinates, which arrive while the mouse is captured, are
// outside every button.
bool IsInSkinButton(const SkinButton& button, SkinPoint point);

// True when the point lies in one of the link buttons (the ones with the hand cursor).
bool IsInLinkButton(SkinPoint point);

// True while a link button is armed.
bool IsLinkButtonArmed();
