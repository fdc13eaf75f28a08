#include "engine/webkit/render_mode.h"

#include "platform/gtk/own_environment.h"

namespace engine_webkit {

void ChooseSharedMemoryRendering() {
  // WebKit reads the variable once, when its first web context is made. A value the user or the
  // desktop set is kept, and then also reaches the programs the launcher starts; the launcher's
  // own choice reaches only WebKit's processes, not the game client or the default browser.
  platform::gtk::SetOwnEnvironmentDefault("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

}  // namespace engine_webkit
