/*
 * Tries bwrap once to learn whether a sandbox can be made here, and reports the outcome as a
 * SandboxProbe. A probe run ahead leaves its result in g_kept, guarded by g_keptMutex, and the
 * start copies it or else probes for itself.
 */
#include "engine/webkit/sandbox_probe.h"

#include <glib.h>

#include <mutex>
#include <optional>

namespace engine_webkit {
namespace {

std::mutex g_keptMutex;
std::optional<SandboxProbe> g_kept;

}  // namespace

SandboxProbe ProbeSandbox() {
  SandboxProbe probe;
  g_autofree char* bwrap = g_find_program_in_path("bwrap");
  if (bwrap == nullptr) {
    probe.reason = "bubblewrap (bwrap) is not installed";
    return probe;
  }
  const char* argv[] = {bwrap, "--ro-bind", "/", "/", "--dev", "/dev", "true", nullptr};
  int status = 0;
  g_autoptr(GError) error = nullptr;
  g_autofree char* errors = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                    nullptr, nullptr, &errors, &status, &error)) {
    probe.reason = std::string("bubblewrap could not be started: ") + error->message;
    return probe;
  }
  // bwrap may start and still be refused its namespaces; that shows only in its exit status.
  if (!g_spawn_check_wait_status(status, nullptr)) {
    probe.reason = "bubblewrap cannot create a sandbox here";
    if (errors != nullptr && errors[0] != '\0') {
      probe.reason += std::string(": ") + g_strstrip(errors);
    }
    return probe;
  }
  probe.usable = true;
  return probe;
}

void ProbeSandboxAhead() {
  SandboxProbe probe = ProbeSandbox();
  // Locked only once the probe has ended, so a start meanwhile runs its own probe instead of
  // waiting.
  std::lock_guard<std::mutex> lock(g_keptMutex);
  g_kept = std::move(probe);
}

SandboxProbe SandboxProbeForStart() {
  {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    if (g_kept.has_value()) return *g_kept;
  }
  return ProbeSandbox();
}

}  // namespace engine_webkit
