// The binding's table, compiled into each binding's objects. The module exports it; programs
// that link the binding's objects take it directly (engine_linked.cc). It names the binding's
// own functions, never the entry points of engine/engine.h: in the module those resolve to the
// executable's, which forward to this table.

#include "engine/binding_entry_points.h"
#include "engine/engine_module.h"

#if defined(_WIN32)
#define VELK_ENGINE_TABLE_EXPORT __declspec(dllexport)
#else
#define VELK_ENGINE_TABLE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VELK_ENGINE_TABLE_EXPORT const engine_module::EngineEntryPoints
    velk_engine_entry_points = {
        engine_binding::Initialize,      engine_binding::CreateBrowser, engine_binding::PostTask,
        engine_binding::PostDelayedTask, engine_binding::CurrentlyOn,
};
