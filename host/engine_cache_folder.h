#pragma once

// Where the engine keeps its cache, cookies and local storage included. A portable folder is the
// player's own, so the cache lives beside the executable there. An installed launcher is shared
// by every user of the machine and belongs to the package manager, so it never writes below its
// own folder, whoever runs it: each user's cache folder holds the cache instead.

#include <string>

// The engine cache, below the executable's folder or below USER_CACHE_SUBFOLDER.
constexpr const char* ENGINE_CACHE_FOLDER = "/cef/cache";

// The launcher's own folder in the user's cache folder.
constexpr const char* USER_CACHE_SUBFOLDER = "/velk-launcher";

// The file that the install rules (and so the Debian package) put beside the executable. It
// marks an installed launcher wherever the installation lies: below another root, or below any
// install prefix.
constexpr const char* SYSTEM_INSTALL_MARKER = "/installed-system-wide";

// True when the launcher in `executableDirectory` is installed rather than a portable folder:
// the folder holds the SYSTEM_INSTALL_MARKER file, or it lies below /usr or /opt, where the file
// system keeps installed programs. An empty folder is not installed.
bool IsSystemInstall(const std::string& executableDirectory);

// Creates the engine cache folder and returns its path: ENGINE_CACHE_FOLDER beside the executable
// for a portable folder that can be written there; otherwise (an installed launcher, an unknown
// or unwritable executable folder) below USER_CACHE_SUBFOLDER of the user's cache folder. Where
// neither can be made, returns an empty path, after one line on standard error: the engine then
// keeps nothing on disk in this run instead of failing on a folder it cannot make.
std::string ChooseEngineCacheFolder();
