#pragma once

// Environment settings that the launcher makes for itself and for the engine processes it runs,
// but not for the programs it starts for the player (the game client, the default browser),
// which get the environment the launcher was given. Portable code never includes this header.

namespace platform::gtk {

// Sets the environment variable `name` to `value` unless the environment already has it, and
// then keeps it out of the environment of every program that StartProgram and ShellOpen start
// from then on. A variable the environment already had is left as it is, and those programs
// inherit it as before. Returns true when it set the variable. Main thread only, before any
// other thread reads the environment.
bool SetOwnEnvironmentDefault(const char* name, const char* value);

}  // namespace platform::gtk
