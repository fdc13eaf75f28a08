#pragma once

// The graphics back end that the engine draws with. The values are the ones the engine
// exchanges.

#include <cstdint>

enum GraphicsImplementation : std::int32_t {
  GRAPHICS_ANGLE = 0,
  GRAPHICS_ANGLE_COMMAND_BUFFER = 1,
  GRAPHICS_DESKTOP = 2,
  GRAPHICS_DESKTOP_COMMAND_BUFFER = 3,
};
