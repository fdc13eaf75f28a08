#pragma once

// How WebKit hands a view's frames from the web process to the window.

namespace engine_webkit {

// Has WebKit pass frames through shared memory instead of its DMA-BUF renderer, unless the
// environment already decided (WEBKIT_DISABLE_DMABUF_RENDERER set either way). Without a GPU the
// DMA-BUF renderer drives a software OpenGL stack in this process, which costs about 60 ms
// before the first window is shown and about 50 MiB, and paints no faster. Must run on the main
// thread before the first WebKit object exists. WebKit's own processes inherit the setting; the
// programs started for the player (StartProgram, ShellOpen) inherit it only when the
// environment had it.
void ChooseSharedMemoryRendering();

}  // namespace engine_webkit
