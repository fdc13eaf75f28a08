#pragma once

// The rule that picks the file a download is written to: the final component of the suggested
// name, tried in the folder as it is and then with " (1)", " (2)" and so on before its
// extension, until one candidate can be created as a new file. Checking a name and creating the
// file are one step, left to the caller's creator, so a file that appears between the two is
// never overwritten. The rule touches no file itself, so it can be tested apart from the disk.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/files.h"

// What became of one attempt to create a candidate.
enum class CandidateResult {
  // A new file was created at the candidate; the rule stops there.
  CREATED,
  // Something (a file, a folder, a link) is already there; the rule tries the next number.
  TAKEN,
  // The file system refused the name for another reason; the rule gives up.
  REFUSED,
};

// The longest final component, in bytes, that the usual file systems take (ext4, XFS, Btrfs and
// tmpfs stop at 255 bytes).
constexpr std::size_t FILE_SYSTEM_NAME_BYTES = 255;

// The suffix of the companion file that receives a download's bytes beside its final name
// (exclusive_file.h).
constexpr const char* PART_SUFFIX = ".part";

// The longest final component the rule gives a download: the companion's name, the final name
// with PART_SUFFIX, must fit the file system too.
constexpr std::size_t MAX_NAME_BYTES = FILE_SYSTEM_NAME_BYTES - 5;

// Tries to create a new file at the full path it is given.
using CandidateCreator = std::function<CandidateResult(const std::string& path)>;

// Returns the full path of the file that `create` created in `folder` for `suggestedName`
// (both UTF-8), or an empty string when no file was created.
//
// The name is the final component of the suggested name; both "/" and "\" end a component,
// because a server may send either. Control characters (U+0000 to U+001F and U+007F) become
// "_", so a name never holds a zero byte that would cut the path short, nor a line break. The
// extension is the text after the last dot, unless that text contains a space, in which case
// the name has none; the base is the name without the dot and the extension.
//
// Try n (0, 1, 2, ... without bound) is `folder`, "/", the base, " (n)" when n is above 0, and
// "." with the extension when there is one. A final component longer than MAX_NAME_BYTES, which
// file systems refuse, is shortened to fit: the base loses bytes from its end (never part of a
// UTF-8 character), so the number and the extension stay; only an extension that leaves no room
// at all is cut as well. The first candidate that `create` reports as CREATED is the result. A
// candidate whose final component is empty, "." or ".." would name the folder itself or its
// parent, so it counts as taken without being handed to `create`. The rule gives up as soon as
// `create` reports REFUSED: each candidate is tried once, so a refused name never turns into a
// loop. A shortened name can already end in " (n)", so that try n would repeat the unnumbered
// try; that number is skipped.
//
// Under Windows' rules (platform::NameRules::WINDOWS, the rules of the Windows build) the name
// also follows what Windows' file systems take: each of <>:"|?* becomes "_", the dots and spaces
// at the end of the name are dropped (Windows would drop them itself, so the file would not be
// where the rule said), a name whose part before the first dot is a device name (CON, PRN, AUX,
// NUL, COM1-COM9, LPT1-LPT9, in any case, spaces after it ignored) gets "_" after that part, and
// the base is shortened further so that the companion's whole path stays within
// platform::MAX_PATH_UNITS UTF-16 units; when the folder leaves no room for a name or for the
// next number, the rule gives up. Names that differ only by case are the same name to Windows,
// so the creator finds such a name taken and the number goes on.
std::string ChooseTargetPath(const std::string& folder, const std::string& suggestedName,
                             const CandidateCreator& create,
                             platform::NameRules rules = platform::SystemNameRules());
