#pragma once

// The button plates, "btnormal.png" and "btpress.png".

#include "artwork/painting.h"

namespace artwork {

// The button plate. The pressed plate has the same outline but a sunken face: darker, lit from
// below instead of from above.
SurfacePtr DrawPlate(bool pressed);

}  // namespace artwork
