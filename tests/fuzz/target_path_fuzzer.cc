// Fuzzes the rule that names a download's file. The first input byte says how many candidates
// the creator reports as taken, the second whether the one after them is created or refused,
// and the rest is the server's suggested name. Every candidate the rule hands to the creator,
// and so the chosen path, must name a file directly inside the Documents folder: its parent is
// exactly the folder and its file name holds no separator, no control character and is not
// empty, "." or "..". Each candidate is tried once, and the rule stops at the first created or
// refused one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "download/target_path.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const std::string FOLDER = "/home/player/Documents";

void CheckCandidate(const std::string& path) {
  FUZZ_CHECK(path.size() > FOLDER.size() + 1 && path.compare(0, FOLDER.size(), FOLDER) == 0 &&
                 path[FOLDER.size()] == '/',
             "candidate " + fuzz::Quoted(path) + " does not start with the folder");
  const std::string name = path.substr(FOLDER.size() + 1);
  FUZZ_CHECK(name != "." && name != "..", "candidate " + fuzz::Quoted(path) + " names a folder");
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(c != '/' && c != '\\',
               "candidate " + fuzz::Quoted(path) + " has a separator in its name");
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7F,
               "candidate " + fuzz::Quoted(path) + " has a control character in its name");
  }
  // The same question as the file system asks it, after "." and ".." are resolved.
  const std::filesystem::path candidate = std::filesystem::path(path).lexically_normal();
  FUZZ_CHECK(candidate.parent_path() == FOLDER,
             "candidate " + fuzz::Quoted(path) + " resolves outside the folder");
  FUZZ_CHECK(candidate.filename() == name,
             "candidate " + fuzz::Quoted(path) + " resolves to another name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned taken = data[0];
  const bool refuse = (data[1] & 1) != 0;
  const std::string suggestedName(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::set<std::string> tried;
  std::string last;
  const std::string chosen = ChooseTargetPath(FOLDER, suggestedName, [&](const std::string& path) {
    CheckCandidate(path);
    FUZZ_CHECK(tried.insert(path).second, "candidate " + fuzz::Quoted(path) + " was tried twice");
    FUZZ_CHECK(tried.size() <= taken + 1, "the rule went on after its answer");
    last = path;
    if (tried.size() <= taken) return CandidateResult::TAKEN;
    return refuse ? CandidateResult::REFUSED : CandidateResult::CREATED;
  });
  FUZZ_CHECK(tried.size() == taken + 1, "the rule stopped before the creator answered");
  if (refuse) {
    FUZZ_CHECK(chosen.empty(), "a refused name gave the path " + fuzz::Quoted(chosen));
  } else {
    FUZZ_CHECK(chosen == last,
               "the chosen path " + fuzz::Quoted(chosen) + " is not the created one");
  }
  return 0;
}
