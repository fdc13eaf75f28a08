#pragma once

// The window-control glyphs, "close.png" and "mini.png".

#include "artwork/painting.h"

namespace artwork {

// The close glyph: a gilded ring around a dark disc, with an X.
SurfacePtr DrawCloseGlyph();

// The minimise glyph: the same ring and disc, with a bar.
SurfacePtr DrawMinimiseGlyph();

}  // namespace artwork
