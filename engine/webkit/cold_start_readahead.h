#pragma once

// Reading ahead, after a boot, the files that the engine's start is about to map. The engine's
// module, WebKit's libraries and Mesa's software driver with its LLVM are well over 200 MiB on
// disk; when they are not in the page cache, the dynamic loader and the code that runs fault
// them in a few pages at a time, each fault waiting for the disk in turn. Asking the kernel for
// the whole of each file at once, from a thread of its own, lets the disk read them while the
// skin is made and the loader works through the first ones. When the files are already cached,
// as on every start but the first after a boot, a look at two files finds it so and nothing more
// is done.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace engine_webkit {

// The libraries that the ELF shared object or executable at `path` names as its dependencies
// (its DT_NEEDED entries), in the order it names them. Empty when the file cannot be read or is
// not a well-formed 64-bit ELF file of this machine's byte order; never reads outside the file.
std::vector<std::string> NeededLibraries(const std::string& path);

// Whether a page in the middle of the file at `path` is in the page cache, asked without
// waiting for the disk. A file that cannot be opened, or a system that cannot tell, counts as
// cached, so that it is left alone.
bool LooksCached(const std::string& path);

// The real paths of the files this process has mapped, read from /proc/self/maps rather than
// asked of the dynamic loader, whose lock the module's loading holds meanwhile.
std::set<std::string> MappedFiles();

// The files to read ahead for a start that loads the module at `modulePath` and, in its
// processes, the software driver at `driverPath` (empty when none will be loaded): those of the
// two that `isCached` says are not cached, with the libraries they name, found in
// `libraryFolders` in order, and so on through the libraries those name. A library that is
// cached, or in `mapped` (real paths), is left out together with what it names: what was loaded
// with it is most likely cached too. Each file once, by its real path, in the order the start
// needs them.
std::vector<std::string> EngineFilesToReadAhead(
    const std::string& modulePath, const std::string& driverPath,
    const std::vector<std::string>& libraryFolders, const std::set<std::string>& mapped,
    const std::function<bool(const std::string&)>& isCached);

// Asks the kernel to read each of `paths` into the page cache, and returns once it has asked
// for all of them (the reading itself goes on after). Any thread; files that cannot be opened
// are passed over.
void ReadAhead(const std::vector<std::string>& paths);

}  // namespace engine_webkit
