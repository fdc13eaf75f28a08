// The binding's table. The module exports it; programs that link the binding's objects take it
// directly (engine_linked.cc). It names the binding's own functions, never the entry points of
// engine/engine.h: in the module those resolve to the executable's, which forward to this table.

#include "engine/webkit/engine_module.h"

extern "C" __attribute__((visibility("default")))
const engine_module::EngineEntryPoints velk_engine_entry_points = {
    engine_webkit::Initialize,      engine_webkit::CreateBrowser, engine_webkit::PostTask,
    engine_webkit::PostDelayedTask, engine_webkit::CurrentlyOn,
};
