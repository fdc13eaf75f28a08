// The binding's table for programs that link the binding's objects themselves (each binding's
// own tests), compiled into each binding's linked form: the table is part of those objects, so
// there is nothing to load or wait for.

#include "engine/engine.h"
#include "engine/engine_module.h"
#include "platform/platform.h"

const engine_module::EngineEntryPoints* engine_module::WaitForEntryPoints() {
  return &velk_engine_entry_points;
}

const engine_module::EngineEntryPoints* engine_module::LoadedEntryPoints() {
  return &velk_engine_entry_points;
}

// Nothing loads, so nothing is ever waited for or given up on.
void StartLoadingEngine() {}

void PostWhenEngineLoadingEnds(platform::Window window, std::uint32_t message) {
  platform::PostMessage(window, message, 0, 0);
}

bool IsEngineLoadingOver() {
  return true;
}

void AbandonEngineLoading() {}
