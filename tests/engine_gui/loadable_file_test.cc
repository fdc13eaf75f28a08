// The check made before a shared object is handed to the dynamic loader, on copies of a real
// module damaged the ways a failed copy, a full disk or a mistaken install damages one.

#include "engine/webkit/loadable_file.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"

namespace engine_webkit {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that no byte is translated. A file that cannot be opened yields an empty
// string instead of an error, which the size assertion in the test then catches.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before anything checks it.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A field of the module's ELF header, changed in place.
template <typename Field>
std::string WithHeader(std::string bytes, Field ElfW(Ehdr)::*field, Field value) {
  // The header is edited in a properly aligned copy, since the string's bytes carry no such
  // alignment. `bytes` is taken by value, so the caller's module stays intact for the other cases.
  ElfW(Ehdr) header{};
  bytes.copy(reinterpret_cast<char*>(&header), sizeof header);
  header.*field = value;
  // As many bytes go in as come out, so every offset after the header still holds.
  bytes.replace(0, sizeof header, reinterpret_cast<const char*>(&header), sizeof header);
  return bytes;
}

TEST(LoadableFileTest, OnlyAWholeSharedObjectOfThisMachineMayBeLoaded) {
  test_support::TempFolder folder;
  const std::string module = ReadAll(VELK_PRELOAD_PROBE_PATH);
  // Stops here if the module could not be read, and ensures that the cut to 4096 bytes below
  // really removes something.
  ASSERT_GT(module.size(), 8192u);
  // Where the segments end: the section headers, which the loader never reads, may follow.
  ElfW(Ehdr) header{};
  module.copy(reinterpret_cast<char*>(&header), sizeof header);
  std::size_t segmentsEnd = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment{};
    module.copy(reinterpret_cast<char*>(&segment), sizeof segment,
                header.e_phoff + i * sizeof segment);
    // Takes the furthest end, as the table need not be in file order: segments at offset 0 with
    // 4096 bytes and at 8192 with 768 give 8960. It counts p_filesz, not p_memsz, because
    // zero-filled memory takes no room in the file.
    segmentsEnd = std::max<std::size_t>(segmentsEnd, segment.p_offset + segment.p_filesz);
  }
  // If this were larger than the file, substr would return the whole module and the cases that cut
  // there would cut nothing.
  ASSERT_LE(segmentsEnd, module.size());

  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* reason;  // "" when the file may be loaded
  };
  const Case cases[] = {
      {"the module itself", [&](const std::string& path) { WriteAll(path, module); }, ""},
      {"a symbolic link to it",
       [&](const std::string& path) {
         // The real file gets a name of its own beside the link, and the link must be judged by
         // what it points to.
         WriteAll(path + ".real", module);
         fs::create_symlink(path + ".real", path);
       },
       ""},
      {"missing", [](const std::string&) {}, "does not exist"},
      {"a folder", [](const std::string& path) { fs::create_directory(path); },
       "is not a regular file"},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0755), 0); },
       "is not a regular file"},
      {"empty", [](const std::string& path) { WriteAll(path, ""); }, "is not an ELF shared object"},
      {"a script", [](const std::string& path) { WriteAll(path, "#!/bin/sh\nexit 0\n"); },
       "is not an ELF shared object"},
      {"its header alone, the program headers cut off",
       [&](const std::string& path) { WriteAll(path, module.substr(0, sizeof(ElfW(Ehdr)))); },
       "is cut short: its program headers lie past its end"},
      {"cut to 4 KiB", [&](const std::string& path) { WriteAll(path, module.substr(0, 4096)); },
       "is cut short: a segment lies past its end"},
      {"cut after its segments",
       [&](const std::string& path) { WriteAll(path, module.substr(0, segmentsEnd)); }, ""},
      {"its last segment one byte short",
       [&](const std::string& path) { WriteAll(path, module.substr(0, segmentsEnd - 1)); },
       "is cut short: a segment lies past its end"},
      {"another machine's",
       [&](const std::string& path) {
         WriteAll(path, WithHeader<ElfW(Half)>(module, &ElfW(Ehdr)::e_machine, EM_S390));
       },
       "is not a shared object for this machine"},
      {"an object file, not a shared object",
       [&](const std::string& path) {
         WriteAll(path, WithHeader<ElfW(Half)>(module, &ElfW(Ehdr)::e_type, ET_REL));
       },
       "is not a shared object for this machine"},
      {"program headers of another size",
       [&](const std::string& path) {
         WriteAll(path, WithHeader<ElfW(Half)>(module, &ElfW(Ehdr)::e_phentsize, 1));
       },
       "has damaged program headers"},
      {"program headers said to lie beyond any file",
       [&](const std::string& path) {
         // With 64-bit fields this offset is 2^64 - 9. Adding one 56-byte program header wraps
         // round to 47, which looks as if it lay inside the file, so a bounds check that simply
         // adds would accept it.
         WriteAll(path, WithHeader<ElfW(Off)>(module, &ElfW(Ehdr)::e_phoff, ~ElfW(Off){0} - 8));
       },
       "is cut short: its program headers lie past its end"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh path, as "missing" needs one where nothing exists and creating a
    // folder, FIFO or link needs a free name.
    const std::string path = folder.path().string() + "/case" + std::to_string(index++) + ".so";
    c.make(path);
    const std::string why = WhyNotLoadable(path);
    if (c.reason[0] == '\0') {
      EXPECT_EQ(why, "");
    } else {
      // Searching backwards from position 0 can match only at the start, so the message must begin
      // with the reason but may go on after it.
      EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
    }
  }
}

}  // namespace
}  // namespace engine_webkit
