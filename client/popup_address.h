#pragma once

// How the launcher judges the address of a popup that a page asks for: whether it may be handed
// to the desktop's default handler, and whether it is blank, for its opener to send somewhere.
// Only web addresses are handed on, because a page must not be able to open local files,
// scripts, shares or other programs' schemes through the launcher. No address opens a window:
// the engine's developer tools never arrive as a page's popup.

#include <optional>
#include <string>

// True when the address names no page: empty, or "about:blank" in any letter case. Such a popup
// shows nothing until its opener navigates it.
bool IsBlankAddress(const std::string& url);

// The scheme of a UTF-8 address, in lower case: the leading run of a letter followed by letters,
// digits, "+", "-" or ".", ended by ":". Nothing when the address does not start that way, as a
// local path, an empty address or one with leading blanks does not.
std::optional<std::string> ParseScheme(const std::string& url);

// True when the address may be handed to the desktop: its scheme is http or https, in any
// letter case.
bool MayOpenOnDesktop(const std::string& url);
