// demo-server: the web server of the demo deployment. It prints "PORT=<n>" once it listens and
// serves until SIGTERM or SIGINT, then exits with 0.

#include <glib-unix.h>

#include <csignal>
#include <cstdio>

#include "demo/server/demo_server.h"
#include "demo/server/server_options.h"

namespace {

gboolean StopLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<demo::ServerOptions> options = demo::ParseServerOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "demo-server: %s\n", error.c_str());
    return 2;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The handlers are installed before the port is announced, so a test that stops the server
  // right after reading the port still gets a clean exit.
  g_unix_signal_add(SIGTERM, StopLoop, loop);
  g_unix_signal_add(SIGINT, StopLoop, loop);

  std::unique_ptr<demo::DemoServer> server = demo::DemoServer::Start(*options, error);
  if (!server) {
    std::fprintf(stderr, "demo-server: %s\n", error.c_str());
    g_main_loop_unref(loop);
    return 1;
  }
  std::printf("PORT=%u\n", server->Port());
  std::fflush(stdout);

  g_main_loop_run(loop);
  server.reset();
  g_main_loop_unref(loop);
  return 0;
}
