#pragma once

// How the launcher judges the address of a popup that a page asks for: whether it is the
// engine's own developer tools, which open as an ordinary window, and whether it may be handed
// to the desktop's default handler. Only web addresses are handed on, because a page must not be
// able to open local files, scripts, shares or other programs' schemes through the launcher.

#include <optional>
#include <string>

// True when the UTF-8 address holds "chrome-devtools:" anywhere, byte for byte and in this
// letter case. Such a popup is the engine's developer tools.
bool IsDevToolsAddress(const std::string& url);

// The scheme of a UTF-8 address, in lower case: the leading run of a letter followed by letters,
// digits, "+", "-" or ".", ended by ":". Nothing when the address does not start that way, as a
// local path, an empty address or one with leading blanks does not.
std::optional<std::string> ParseScheme(const std::string& url);

// True when the address may be handed to the desktop: its scheme is http or https, in any
// letter case.
bool MayOpenOnDesktop(const std::string& url);
