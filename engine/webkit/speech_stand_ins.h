#pragma once

// Putting the speech synthesis stand-ins (speech_stand_in.h) in the real flite libraries' place.
// WebKit's library needs flite's thirteen libraries wherever it is loaded: in the launcher's own
// process, in the network process and in each web process. A library that is already loaded
// under a name is what the dynamic loader takes for that name, so the launcher's process loads
// the stand-ins, by their full paths, before the engine module; WebKit's own processes are not
// the launcher's to load, and find them first through the library path the launcher gives them
// (and only them: not the game client, not the default browser). Pages that speak then load
// the real libraries, in their web process only. Included by the web process extension too, so
// it names no WebKit header.

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace engine_webkit {

// The stand-ins' folder below the executable's: inside the web process extension's folder,
// which WebKit's sandbox lets its web processes read (WebKit loads no module below it).
inline constexpr char SPEECH_STAND_IN_FOLDER[] = "web-process/speech";

// The variable that tells a web process the launcher set LD_LIBRARY_PATH, with the value it
// gave it. Only the launcher's own processes carry either variable.
inline constexpr char SPEECH_STAND_INS_VARIABLE[] = "VELK_SPEECH_STAND_INS";
inline constexpr char LIBRARY_PATH_VARIABLE[] = "LD_LIBRARY_PATH";

// The file names of the stand-ins this build made, one per flite library that WebKit's library
// needs; empty when the build made none (WebKit needs no flite, or the forwarding is not written
// for this machine).
std::vector<std::string> SpeechStandInNames();

// Why the stand-ins named `names` in `folder` may not take the real libraries' place, as a short
// English phrase for a line on standard error; empty when they may. They may only all together
// (a real voice library needs the real flite library under the name a stand-in holds), so every
// one must be there and loadable (loadable_file.h), and the folder must be an absolute path that
// the dynamic loader reads as one folder of a library path: no ':' or ';', which separate
// folders, and no '$', which starts a substitution; a path cut in two would have web processes
// search a folder relative to their working folder.
std::string WhySpeechStandInsUnusable(const std::string& folder,
                                      const std::vector<std::string>& names);

// Loads every stand-in of `folder` into this process, before anything loads WebKit, and returns
// true; or loads none, and returns false: WebKit then loads the real libraries, as it would
// without the stand-ins. One line on standard error says why, unless the build made no stand-ins
// or `folder` does not exist. Any thread.
bool LoadSpeechStandIns(const std::string& folder);

// Has the engine's processes started from now on find the stand-ins of `folder` first, through
// LD_LIBRARY_PATH, kept out of the programs started for the player (own_environment.h), and
// returns true. Does nothing, and returns false, when the build made no stand-ins, when `folder`
// does not exist, when they may not be used (WhySpeechStandInsUnusable, with one line on
// standard error), or when the
// environment already has a library path (the user's choice stands, and WebKit's processes load
// the real libraries). Main thread, before the engine has started a process, and before any
// other thread reads the environment.
bool ShareSpeechStandIns(const std::string& folder);

// In a web process: removes both variables when the launcher set them, so the programs the web
// process starts search no folder of the launcher's. A library path that is not the launcher's
// is left alone. Before any other thread reads the environment.
inline void ForgetSpeechStandInPath() {
  const char* shared = std::getenv(SPEECH_STAND_INS_VARIABLE);
  if (shared == nullptr) return;
  const char* current = std::getenv(LIBRARY_PATH_VARIABLE);
  if (current != nullptr && std::strcmp(current, shared) == 0) unsetenv(LIBRARY_PATH_VARIABLE);
  unsetenv(SPEECH_STAND_INS_VARIABLE);
}

}  // namespace engine_webkit
