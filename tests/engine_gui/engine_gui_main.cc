// The engine GUI tests run against the real engine, which starts once per process: this process
// starts it once for every test in it, and tests that need other engine-wide settings run this
// executable again as a child with "--child=..." (see child_scenario.h).

#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"
#include "tests/engine_gui/child_scenario.h"
#include "tests/engine_gui/test_support.h"
#include "tests/support/temp_folder.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--child=", 8) == 0) return engine_gui::RunChildScenario(argc, argv);
  }
  testing::InitGoogleTest(&argc, argv);
  // CTest lists the cases without any display, and listing needs no engine.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!platform::InitializePlatform()) return 1;
  static test_support::TempFolder cache;
  engine_gui::SetEngineCachePath(cache.path().string());
  CefSettings settings;
  CefString cachePath(&settings.cache_path);
  cachePath = CefString(cache.path().string());
  settings.log_severity = LOG_SEVERITY_ERROR;
  if (!CefInitialize(settings, nullptr)) return 1;
  return RUN_ALL_TESTS();
}
