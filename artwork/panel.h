#pragma once

// The shaped panel that the background is drawn on, in skin pixels. The crest rises above the
// panel's top edge at the left; the key art fills the panel left of ART_RIGHT, and the buttons and
// the browser sit right of it.

namespace artwork {

// The shaped panel. The crest rises above its top edge at the left; everything else of the
// window is this rounded rectangle.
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
