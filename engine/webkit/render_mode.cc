#include "engine/webkit/render_mode.h"

#include <cstdlib>

namespace engine_webkit {

void ChooseSharedMemoryRendering() {
  // WebKit reads the variable once, when its first web context is made; the third argument
  // keeps a value the user or the desktop set.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace engine_webkit
