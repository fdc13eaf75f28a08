#pragma once

// The messages that tell the player why the launcher cannot go on, in the launcher's language and
// in the About dialog's font. Each is modal and returns once the player has dismissed it; the
// caller then ends the launcher.

#include <string>

#include "platform/platform.h"

// Says that the game is not installed correctly: the game client at `program` could not be
// started. Shown over `owner`.
void ShowGameNotStartedMessage(platform::Window owner, const std::string& program);

// Says that the launcher's artwork is missing or damaged: no usable "bg.png" was found in
// `folder`, where the nine images are looked for. Shown before any window of the launcher exists.
void ShowBadArtworkMessage(const std::string& folder);
