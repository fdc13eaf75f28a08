/*
 * Turns command-line switches into engine settings and an optional proxy app, then drives one
 * browser through a load and prints what its client recorded. The order matters: the settings and
 * the app must be complete before CefInitialize takes them, and the browser is opened only after
 * that succeeds.
 */
#include "tests/engine_gui/child_scenario.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/cef_command_line.h"
#include "engine/engine.h"
#include "host/client_app.h"
#include "tests/engine_gui/test_client.h"
#include "tests/engine_gui/test_support.h"

namespace engine_gui {

// A failed setup step returns 1 before anything is printed; a wait that does not end also returns
// 1, but only after the results so far are printed.
int RunChildScenario(int argc, char** argv) {
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(std::vector<std::string>(argv, argv + argc));
  auto value = [&](const char* name) { return commandLine->GetSwitchValue(CefString(name)); };

  if (!platform::InitializePlatform()) return 1;
  CefSettings settings;
  // The CefString wraps the field it is given, so assigning to it writes into settings.
  CefString cachePath(&settings.cache_path);
  cachePath = value("cache-path");
  CefString userAgent(&settings.user_agent);
  userAgent = value("user-agent");
  CefString productVersion(&settings.product_version);
  productVersion = value("product-version");
  CefString locale(&settings.locale);
  locale = value("locale");
  CefString logFile(&settings.log_file);
  logFile = value("log-file");
  settings.log_severity = commandLine->HasSwitch(CefString("log-severity"))
                              ? static_cast<LogSeverity>(value("log-severity").ToInt32())
                              : LOG_SEVERITY_ERROR;

  // Stays null without --proxy-type.
  CefRefPtr<CefApp> app;
  const std::string proxyType = value("proxy-type").ToString();
  if (!proxyType.empty()) {
    // Any value other than "direct" or "named" selects PAC, not just "pac".
    const ProxyType type = proxyType == "direct"  ? PROXY_TYPE_DIRECT
                           : proxyType == "named" ? PROXY_TYPE_NAMED
                                                  : PROXY_TYPE_PAC;
    app = MakeClientApp(type, value("proxy-config"));
  }
  if (!CefInitialize(settings, app)) return 1;

  ParentWindow parent(0, 0, 640, 480);
  CefRefPtr<TestClient> client = new TestClient();
  if (!OpenBrowser(client.get(), parent.handle(), value("url").ToString())) return 1;
  const bool ended = WaitForLoads(client.get());
  // Cookies and the log reach their files from the network process; give them a moment.
  PumpFor(500);
  // Only the newest entry of each list is reported: titles "A" then "B" give TITLE:B, and an empty
  // list prints no line.
  if (!client->titles.empty()) std::printf("TITLE:%s\n", client->titles.back().c_str());
  if (!client->loadEnds.empty()) std::printf("STATUS:%d\n", client->loadEnds.back());
  if (!client->loadErrors.empty()) std::printf("ERROR:%d\n", client->loadErrors.back().code);
  std::fflush(stdout);
  return ended ? 0 : 1;
}

}  // namespace engine_gui
