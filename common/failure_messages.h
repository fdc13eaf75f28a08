#pragma once

// The messages that tell the player why the launcher cannot go on, or cannot show its browser, in
// the launcher's language and in the About dialog's font. Each is modal and returns once the
// player has dismissed it; the caller then ends the launcher, or goes on without the browser.

#include <string>

#include "platform/platform.h"

// Says that the game is not installed correctly: the game client at `program` could not be
// started. Shown over `owner`.
void ShowGameNotStartedMessage(platform::Window owner, const std::string& program);

// Says that the launcher's artwork is missing or damaged: no usable "bg.png" was found in
// `folder`, where the nine images are looked for. Shown before any window of the launcher exists.
void ShowBadArtworkMessage(const std::string& folder);

// Says that the browser cannot be shown because the engine `runtime` that it needs (the
// Microsoft Edge WebView2 Runtime on Windows) is not installed, names it as what to install, and
// gives the game's home page for help. Shown over `owner`; the launcher goes on without its
// browser once the player has dismissed it.
void ShowEngineRuntimeMissingMessage(platform::Window owner, const std::string& runtime);
