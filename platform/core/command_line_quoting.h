#pragma once

// The one command line that Windows hands a new process, made from an argument vector so that
// the program gets back exactly each argument: the rules that CommandLineToArgvW and the C
// runtime's argv parsing share (backslashes count only before a quote, a quote is escaped with a
// backslash, spaces and tabs end an argument outside quotes, an empty argument needs quotes). The
// text is UTF-8 in and out: every character those rules look at is ASCII, and no byte of a
// multibyte UTF-8 sequence is ASCII, so the caller widens the result as it is. Portable, so the
// table of cases runs on every system and, under Wine, against the real parser as well.

#include <optional>
#include <string>
#include <vector>

namespace platform::core {

// The longest command line CreateProcessW accepts, in UTF-16 units, its terminator included.
constexpr std::size_t MAX_COMMAND_LINE_UNITS = 32767;

// Quotes one argument after the first: unchanged when it is not empty and holds no space, tab,
// line feed, vertical tab or quote; otherwise in quotes, each quote escaped with a backslash and
// the backslashes before a quote or before the closing quote doubled.
std::string QuoteCommandLineArgument(const std::string& argument);

// The whole command line: the program first, always in quotes (the parsers read the first
// argument by other rules: up to the next quote, with no escapes), then each argument after one
// space. Returns nothing for an empty vector or a program that is empty or holds a quote, which
// no Windows path can hold and the first argument's rules could not carry.
std::optional<std::string> QuoteCommandLine(const std::vector<std::string>& argv);

}  // namespace platform::core
