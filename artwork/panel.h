#pragma once

// The geometry of the shaped panel that the background and its key art are drawn on, in skin
// pixels.

namespace artwork {

// The shaped panel. The crest rises above its top edge at the left, between CREST_LEFT and
// CREST_RIGHT; everything else of the window is this rounded rectangle.
inline constexpr double PANEL_LEFT = 4.0;
inline constexpr double PANEL_RIGHT = 996.0;
inline constexpr double PANEL_TOP = 58.0;
inline constexpr double PANEL_BOTTOM = 596.0;
inline constexpr double PANEL_RADIUS = 22.0;
inline constexpr double CREST_LEFT = 34.0;
inline constexpr double CREST_RIGHT = 372.0;
// The key art fills the panel left of this line; the right part holds the buttons and browser.
inline constexpr double ART_RIGHT = 394.0;

}  // namespace artwork
