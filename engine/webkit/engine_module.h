#pragma once

// The WebKitGTK binding's side of the module boundary (engine/engine_module.h). The executable
// carries the engine interface layer, the desktop backend and the sandbox probe, and exports
// them; the module links WebKit and libsoup and resolves everything else from the executable.
// The binding's functions for the module's table are those of engine/binding_entry_points.h
// (engine.cc); every program reaches them through the entry points of engine/engine.h, which
// engine_entry_points.cc defines once for all of them.

#include "engine/binding_entry_points.h"
#include "engine/engine.h"
#include "engine/engine_module.h"
