#pragma once

// The background image, "bg.png": the skin's whole ground and the window's shape.

#include "artwork/painting.h"

namespace artwork {

// Draws the background at the skin's size: the shaped panel with its crest, the key art at the
// left, and at the right the header, the recess of the button row and the frame around the
// browser area. Everything is composed on an opaque canvas and then cut out along the outline,
// which leaves alpha 0 outside it and an anti-aliased edge.
SurfacePtr DrawBackground();

}  // namespace artwork
