// The table that the binding's loadable module exports. The entry points are taken here, inside
// the module, so the table names the module's own functions: the executable's forwarding
// functions of the same names would otherwise win the symbol lookup and call themselves.

#include "engine/webkit/engine_module.h"

extern "C" __attribute__((visibility("default")))
const engine_webkit::EngineEntryPoints velk_engine_entry_points = {
    engine_webkit::Initialize,      engine_webkit::CreateBrowser, engine_webkit::PostTask,
    engine_webkit::PostDelayedTask, engine_webkit::CurrentlyOn,
};
