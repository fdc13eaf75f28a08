#pragma once

// The game's icon, drawn at every size of the icon theme ("icon-SIZE.png") and as the scalable
// "icon.svg".

#include <string>

#include "artwork/painting.h"

namespace artwork {

// The icon drawn at `size` pixels: the same drawing scaled, not a scaled image, so every size is
// sharp. Below 32 pixels it is the plain variant, without the horns, the gem and the hairline.
SurfacePtr DrawIconAt(int size);

// Writes the detailed icon as the SVG file `name` in `folder`, a square of 48 pixels for the
// theme's scalable folder. On failure it writes one line naming the file to standard error and
// returns false.
bool WriteIconSvg(const std::string& folder, const char* name);

}  // namespace artwork
