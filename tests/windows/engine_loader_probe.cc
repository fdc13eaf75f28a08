// Loads the engine module as the launcher's executable does (engine/webview2/engine_loader.cc)
// and says on standard output which module it got: "module <mark>", with the mark of the fake
// module's table, or "no module". Exits 0 once the loading is over either way.

#include <cstdio>

#include "engine/engine.h"
#include "engine/engine_module.h"

int main() {
  StartLoadingEngine();
  const engine_module::EngineEntryPoints* table = engine_module::WaitForEntryPoints();
  if (!IsEngineLoadingOver()) {
    std::puts("loading not over");
    return 1;
  }
  if (table == nullptr) {
    std::puts(engine_module::LoadedEntryPoints() == nullptr ? "no module" : "table mismatch");
    return 0;
  }
  if (engine_module::LoadedEntryPoints() != table) {
    std::puts("table mismatch");
    return 1;
  }
  for (int mark = 0; mark < 16; ++mark) {
    if (table->currentlyOn(static_cast<CefThreadId>(mark))) {
      std::printf("module %d\n", mark);
      return 0;
    }
  }
  std::puts("module without a mark");
  return 0;
}
