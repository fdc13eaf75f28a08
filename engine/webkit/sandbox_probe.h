#pragma once

// Whether WebKit's web process sandbox can run here. The sandbox is built on bubblewrap, which
// needs user namespaces (or a setuid bwrap); containers and some kernels refuse them, and a web
// process that cannot start its sandbox never shows a page. So the binding asks bubblewrap to run
// a trivial command in the same kind of sandbox first.

#include <string>

namespace engine_webkit {

struct SandboxProbe {
  bool usable = false;
  // Why the sandbox is not usable, for the one line on standard error; empty when usable.
  std::string reason;
};

// Runs bubblewrap once with a read-only root, a private /dev and `true` as the command. Blocks
// until it has ended (a fraction of a second). The command line is fixed: nothing from outside
// reaches it.
SandboxProbe ProbeSandbox();

// Runs the probe now, on the calling thread, and keeps its result for SandboxProbeForStart, so
// that the engine's start on the main thread need not wait for bubblewrap. Safe from any thread.
void ProbeSandboxAhead();

// The result that ProbeSandboxAhead kept, or else a probe run now. Safe from any thread.
SandboxProbe SandboxProbeForStart();

}  // namespace engine_webkit
