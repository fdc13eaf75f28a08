/*
 * Drives GTK's default main loop from test code and supplies the windows, pixels, payloads and
 * child processes the tests need. PumpUntil is the base of every wait here: PumpFor, OpenBrowser
 * and WaitForLoads only differ in the condition they give it. Engine events arrive while it
 * iterates the loop, so these waits belong on GTK's main thread.
 */
#include "tests/engine_gui/test_support.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/wait.h>

namespace engine_gui {

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  // The monotonic clock counts microseconds, so the default of 20000 ms becomes 20000000.
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  // A short wake-up keeps the loop checking when the condition changes on another thread.
  const guint tick = g_timeout_add(
      10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // Checked before the first iteration, so a condition that already holds returns without
  // dispatching anything. It is also checked after each iteration, so a result that arrives right
  // at the deadline still counts.
  bool holds = condition();
  while (!holds && g_get_monotonic_time() < deadline) {
    // This call blocks until some source is ready; the tick bounds that wait, so the deadline is
    // noticed even when nothing else happens.
    g_main_context_iteration(nullptr, TRUE);
    holds = condition();
  }
  g_source_remove(tick);
  return holds;
}

void PumpFor(int milliseconds) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(milliseconds) * 1000;
  // The extra second keeps the timeout out of the way: for 50 ms the condition ends the wait at
  // 50, long before the limit of 1050.
  PumpUntil([deadline] { return g_get_monotonic_time() >= deadline; }, milliseconds + 1000);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  g_autoptr(GDir) directory = g_dir_open(folder.c_str(), 0, nullptr);
  // A folder that cannot be opened gives an empty list, the same as an empty folder.
  if (directory == nullptr) return files;
  while (const char* name = g_dir_read_name(directory)) {
    g_autofree char* path = g_build_filename(folder.c_str(), name, nullptr);
    if (g_file_test(path, G_FILE_TEST_IS_REGULAR)) files.push_back(name);
  }
  return files;
}

std::string PatternedPayload(std::size_t size, std::uint32_t seed) {
  std::string body(size, '\0');
  std::uint32_t state = seed;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Each state depends on the index and on all the states before it, with unsigned arithmetic
    // wrapping at 32 bits. The byte is taken from the top of the product: seed 1 gives 0x01000193
    // at index 0, so the first byte is 1.
    state = (state ^ static_cast<std::uint32_t>(i)) * 16777619u;
    body[i] = static_cast<char>(state >> 24);
  }
  return body;
}

namespace {

constexpr const char* PARENT_CLASS = "EngineGuiParent";

platform::LRESULT ParentProc(platform::Window window, std::uint32_t message,
                             platform::WPARAM wParam, platform::LPARAM lParam) {
  return platform::DefWindowProc(window, message, wParam, lParam);
}

std::string g_cachePath;

}  // namespace

ParentWindow::ParentWindow(int x, int y, int width, int height) {
  // A window class is registered once per process, and later windows reuse the result. If
  // registration failed, the handle stays NO_WINDOW for each of them.
  static const bool registered = [] {
    platform::WindowClass windowClass;
    windowClass.name = PARENT_CLASS;
    windowClass.procedure = ParentProc;
    windowClass.hasBackground = true;
    windowClass.background = 0xFFFFFF;
    return platform::RegisterWindowClass(windowClass);
  }();
  if (!registered) return;
  window = platform::CreateTopLevelWindow(PARENT_CLASS, "engine test", platform::WS_POPUP, x, y,
                                          width, height, platform::NO_WINDOW);
  platform::ShowWindow(window, platform::ShowCommand::Show);
  platform::UpdateWindow(window);
}

ParentWindow::~ParentWindow() {
  // A test may have destroyed the window already, or it may never have been created.
  if (platform::IsWindow(window)) platform::DestroyWindow(window);
}

std::uint32_t ScreenPixel(int x, int y) {
  GdkWindow* root = gdk_get_default_root_window();
  g_autoptr(GdkPixbuf) pixels = gdk_pixbuf_get_from_window(root, x, y, 1, 1);
  if (pixels == nullptr) return 0xFFFFFFFFu;
  const guchar* p = gdk_pixbuf_read_pixels(pixels);
  // Packs red, green and blue: 255, 128, 0 becomes 0xFF8000. The top byte stays zero, so no real
  // colour can equal the failure value above.
  return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}

const std::string& EngineCachePath() {
  return g_cachePath;
}
void SetEngineCachePath(const std::string& path) {
  g_cachePath = path;
}

ChildResult RunChild(const std::vector<std::string>& arguments) {
  g_autofree char* self = g_file_read_link("/proc/self/exe", nullptr);
  std::vector<const char*> argv{self};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // g_spawn_sync finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  ChildResult result;
  g_autofree char* output = nullptr;
  g_autofree char* errors = nullptr;
  int status = 0;
  if (g_spawn_sync(nullptr, const_cast<char**>(argv.data()), nullptr, G_SPAWN_DEFAULT, nullptr,
                   nullptr, &output, &errors, &status, nullptr)) {
    // A child ended by a signal has no exit code and reports -1, the same value that remains when
    // the spawn itself fails.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = output != nullptr ? output : "";
    result.errors = errors != nullptr ? errors : "";
  }
  return result;
}

// Returns the first line that begins with the key and a colon. With the output "ab:2" and "a:1" on
// two lines, the key "a" gives "1", because the colon keeps it from matching "ab". A last line
// without a newline is read as well.
std::string ChildValue(const ChildResult& result, const std::string& key) {
  const std::string prefix = key + ":";
  std::size_t start = 0;
  while (start < result.output.size()) {
    std::size_t end = result.output.find('\n', start);
    if (end == std::string::npos) end = result.output.size();
    const std::string line = result.output.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    start = end + 1;
  }
  return {};
}

}  // namespace engine_gui

namespace engine_gui {

CefRefPtr<CefBrowser> OpenBrowser(TestClient* client, platform::Window parent,
                                  const std::string& url, const CefBrowserSettings& settings,
                                  BrowserPlacement placement) {
  CefWindowInfo windowInfo;
  windowInfo.style = platform::WS_CHILD | platform::WS_CLIPCHILDREN | platform::WS_CLIPSIBLINGS |
                     platform::WS_TABSTOP | (placement.visible ? platform::WS_VISIBLE : 0);
  windowInfo.x = placement.x;
  windowInfo.y = placement.y;
  windowInfo.width = placement.width;
  windowInfo.height = placement.height;
  windowInfo.parent_window = parent;
  // The client may already hold browsers from earlier calls, so the wait is for the list to grow,
  // not for it to be non-empty.
  const std::size_t before = client->created.size();
  if (!CefCreateBrowser(windowInfo, client, CefString(url), settings)) return nullptr;
  if (!PumpUntil([&] { return client->created.size() > before; })) return nullptr;
  return client->created.back();
}

bool WaitForLoads(TestClient* client, std::size_t count, int timeoutMs) {
  // Counts everything since the client was made, not since this call: after one finished load,
  // waiting for the next one takes a count of 2.
  return PumpUntil([&] { return client->loadEnds.size() + client->loadErrors.size() >= count; },
                   timeoutMs);
}

}  // namespace engine_gui
