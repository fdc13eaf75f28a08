#pragma once

// The link buttons' labels: "btweb.png", "btcharge.png", "btservice.png" and "btbbs.png".

#include "artwork/painting.h"

namespace artwork {

// A button label, `width` pixels wide and LABEL_HEIGHT high: the text alone in light gold on a
// transparent ground, with a dark halo that keeps it legible on the plate and a faint warm glow.
// At its point on its plate, the text's centre is the plate's centre.
SurfacePtr DrawLabel(const char* text, int width);

}  // namespace artwork
